/*
 * Connects the main window's two current-conditions panels to their ConditionsPanel models. When a
 * conditions tab is built, the hook set in the constructor keeps each panel's two lists in guarded
 * pointers and binds its controls, so each change of a panel redraws them. The service calls hand
 * their work to the refresh object, the free location functions and the panel models.
 */
#include "conditions_windows.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "conditions/conditions_panel.h"
#include "platform/open_external.h"
#include "shell/tasks.h"
#include "shell/windows/image_catalogue.h"
#include "shell/windows/main_window.h"

namespace {

// Draws a panel into its controls whenever it changes.
void Bind(ConditionsPanelControls c, ConditionsPanel& panel, QObject* owner) {
  // The form's own caption, shown again whenever the panel has no caption.
  const QString ownCaption = c.frameObs->title();
  // The connection below is tied to the frame, so it ends once the frame is destroyed.
  auto draw = [c, &panel, ownCaption] {
    c.frameObs->setTitle(panel.frameObs.isEmpty() ? ownCaption : panel.frameObs);
    const std::pair<QLabel*, const QString*> labels[] = {
        {c.lblWeather, &panel.lblWeather},   {c.lblTemp, &panel.lblTemp},
        {c.lblDewpoint, &panel.lblDewpoint}, {c.lblRH, &panel.lblRH},
        {c.lblWind, &panel.lblWind},         {c.lblPressure, &panel.lblPressure},
        {c.lblRemarks, &panel.lblRemarks},   {c.lblSunrise, &panel.lblSunrise},
        {c.lblSunset, &panel.lblSunset},     {c.lblMoonrise, &panel.lblMoonrise},
        {c.lblMoonset, &panel.lblMoonset}};
    for (const auto& [label, text] : labels) label->setText(*text);
    // A position of 0 or less leaves the last picture in place; only its visibility follows the
    // panel.
    if (panel.imgWxGraphic.position > 0)
      c.imgWxGraphic->setPixmap(MainImagePixmap(MainImage(panel.imgWxGraphic.position), 64));
    c.imgWxGraphic->setVisible(panel.imgWxGraphic.visible);
    if (panel.imgMoon > 0) c.imgMoon->setPixmap(MainImagePixmap(MainImage(panel.imgMoon), 64));
    c.imgMoon->setToolTip(panel.imgMoonToolTip);
    c.cmdMETAR->setVisible(panel.cmdMETARVisible);
    c.cmdHWR->setStyleSheet(panel.retrieveGrey ? QStringLiteral("background-color: rgb(192, 192, 192)")
                                               : QStringLiteral("background-color: #00ffff"));
    c.cmbSWRState->setEnabled(panel.listsEnabled);
    c.cmbSWRLoc->setEnabled(panel.listsEnabled);
  };
  QObject::connect(&panel, &ConditionsPanel::changed, c.frameObs, draw);
  const int index = panel.Index();
  c.cmdMETAR->setToolTip(QStringLiteral("Click to view recent undecoded METAR observations at ") + MetarSiteName());
  QObject::connect(c.cmdMETAR, &QPushButton::clicked, owner,
                   [index] { platform::openExternalOrSay(MetarPage(index)); });
  // Draws once now, so the controls show the panel's present state before its first change.
  draw();
}

}  // namespace

ConditionsWindows::ConditionsWindows() {
  // Called with each conditions tab built while this object lives; the list pointers are replaced
  // by that tab's lists.
  SetConditionsTabHook([this](ConditionsTab& tab) {
    for (int i = 0; i < 2; ++i) {
      states_[i] = tab.panels[i].cmbSWRState;
      locations_[i] = tab.panels[i].cmbSWRLoc;
      Bind(tab.panels[i], Panel(i), tab.window);
    }
  });
  // The exit road ends a download at once.
  QObject::connect(&RunningTasks::Instance(), &RunningTasks::stopRequested, &inet_.Http(), [this] { inet_.Cancel(); });
}

// Clears the hook so that a tab built after destruction does not call back into this object.
ConditionsWindows::~ConditionsWindows() { SetConditionsTabHook({}); }

void ConditionsWindows::RefreshPanel(int panel) { refresh_.Ask(panel); }

// A QPointer reads null once its list is destroyed, so the text is then empty.
QString ConditionsWindows::StateText(int index) const {
  return states_[index] ? states_[index]->currentText() : QString();
}
QString ConditionsWindows::LocationText(int index) const {
  return locations_[index] ? locations_[index]->currentText() : QString();
}

std::optional<QStringList> ConditionsWindows::LocationsOfRegion(int panel, const QString& region) {
  return ChooseRegion(panel, region);
}

// The :: prefix calls the free ChooseLocation rather than this member again.
void ConditionsWindows::ChooseLocation(int panel, const QString& region, const QString& location) {
  ::ChooseLocation(panel, region, location);
}

void ConditionsWindows::ClearPanel(int panel) { Panel(panel).Clear(); }
