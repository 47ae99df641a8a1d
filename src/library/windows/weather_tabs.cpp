/*
 * Turns events on the Graphical Data tab's radar and satellite pictures and city box into web
 * pages, and holds the editor of the user's links. GraphicalTabController filters those widgets'
 * events, converts pointer positions into each map's own units, finds the site or region under
 * them, and opens the page built from the checked radio buttons through OpenWebPage.
 * JumpmarkEditor is one shared dialog kept in EditorSlot: Shared makes it when none is open, Fill
 * loads a link into it, and Save writes the fields back into gJumpmarks and the link's button.
 * InstallWeatherPages registers the controller hook and the commands for news, status, forum,
 * support and links.
 */
#include "weather_tabs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "library/weather_pages.h"
#include "library/windows/web_window.h"
#include "platform/busy_pointer.h"
#include "platform/message_box.h"
#include "platform/open_external.h"
#include "shell/commands.h"
#include "shell/jumpmarks.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"

namespace {

// The controller the commands act on: the newest one built, cleared by its destructor only while
// it still points there.
GraphicalTabController* gController = nullptr;
const QString kError = QStringLiteral("Galecrest Error");

// The first selected button of a group (index order), or -1.
int Selected(const QList<QRadioButton*>& group) {
  // Callers wrap the result in std::max(0, ...), so a group with nothing checked falls back to its
  // first button.
  for (int i = 0; i < group.size(); ++i)
    if (group[i]->isChecked()) return i;
  return -1;
}

// The button's "Tag" property as a string; an empty string for index -1.
QString Tag(const QList<QRadioButton*>& group, int index) {
  return index >= 0 ? group[index]->property("Tag").toString() : QString();
}

// Stretches the label's contents rectangle over width by height units and adds left across.
// Example for the radar (621 wide, left -5) on a 310 pixel area starting at 0: x = 155 gives -5 +
// 155 × 621 / 310 = 305.5.
QPointF Scaled(const QLabel* picture, const QPoint& pos, double width, double height, double left) {
  const QRect area = picture->contentsRect();
  return {left + (pos.x() - area.x()) * width / area.width(), (pos.y() - area.y()) * height / area.height()};
}

// A QPointer, so it reads null by itself once the dialog is deleted.
QPointer<JumpmarkEditor>& EditorSlot() {
  static QPointer<JumpmarkEditor> slot;
  return slot;
}

}  // namespace

GraphicalTabController::GraphicalTabController(const GraphicalTab& tab) : QObject(tab.window), tab_(tab) {
  gController = this;
  // Both pictures and the city box route their events to eventFilter.
  for (QLabel* picture : {tab_.imgRad, tab_.imgSat}) picture->installEventFilter(this);
  tab_.txtCityStateZip->installEventFilter(this);
  for (int i = 0; i < tab_.optLoop.size(); ++i) {
    connect(tab_.optLoop[i], &QRadioButton::toggled, this, [this, i](bool on) {
      // toggled also fires for the button being unchecked; only the newly checked one acts. Index
      // 0 hides the loop label and list, any other shows them.
      if (!on) return;  // optLoop_Click
      tab_.lblLoop->setVisible(i != 0);
      tab_.cmbLoop->setVisible(i != 0);
    });
  }
  for (int i = 0; i < tab_.optSat.size(); ++i) {
    connect(tab_.optSat[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (!on) return;  // optSat_Click
      // Satellite types at index 5 and above disable the two loop choices and the duration list;
      // lower ones enable them again.
      const bool loops = i < 5;
      tab_.optLoop[1]->setEnabled(loops);
      tab_.optLoop[2]->setEnabled(loops);
      tab_.cmbLoop->setEnabled(loops);
    });
  }
  // The news buttons are optional; labels go on as many buttons as there are both buttons and
  // sites.
  if (tab_.cmdNews)
    for (size_t i = 0; i < tab_.cmdNews->size() && int(i) < NewsSites().size(); ++i)
      (*tab_.cmdNews)[i]->setText(NewsSites()[int(i)]);
}

GraphicalTabController::~GraphicalTabController() {
  if (gController == this) gController = nullptr;
}

GraphicalTabController* GraphicalTabController::Current() { return gController; }

QPointF GraphicalTabController::RadarUnits(const QPoint& pos) const { return Scaled(tab_.imgRad, pos, 621, 405, -5); }

QPointF GraphicalTabController::SatelliteUnits(const QPoint& pos) const {
  return Scaled(tab_.imgSat, pos, 3990, 2280, 0);
}

void GraphicalTabController::RadarMove(QPointF at) {
  const std::vector<QStringList>& sites = tab_.window->RadarSites();
  const std::optional<int> hit = RadarHit(sites, at.x(), at.y());
  // Field 2 of the site's row is both the tooltip and what RadarPage is given; off every site the
  // tooltip is cleared.
  tab_.imgRad->setToolTip(hit ? sites[size_t(*hit)].value(2) : QString());
}

void GraphicalTabController::RadarClick(QPointF at) {
  const std::vector<QStringList>& sites = tab_.window->RadarSites();
  const std::optional<int> hit = RadarHit(sites, at.x(), at.y());
  if (!hit) {
    platform::showMessage(QStringLiteral("You must click on a radar site."), kError, platform::MsgIcon::NoIcon);
    return;
  }
  // With no type checked the first type is used; optRadLoop[1] checked asks for the loop page.
  const int type = std::max(0, Selected(tab_.optRadType));
  const WebPage page = RadarPage(sites[size_t(*hit)].value(2), Tag(tab_.optRadType, type),
                                 tab_.optRadType[type]->text(), tab_.optRadLoop[1]->isChecked());
  // The busy pointer stays up for as long as OpenWebPage takes; the window size is in twips.
  platform::BusyPointer hourglass;
  OpenWebPage(page.url, page.caption, 12150, 12200);
}

void GraphicalTabController::SatelliteMove(QPointF at) {
  const std::vector<QStringList>& regions = tab_.window->SatelliteRegions();
  const std::optional<int> hit = SatelliteHit(regions, at.x(), at.y());
  // Off every region the tooltip reads "US".
  tab_.imgSat->setToolTip(hit ? regions[size_t(*hit)].value(2) : QStringLiteral("US"));
}

void GraphicalTabController::SatelliteClick(QPointF at) {
  const std::vector<QStringList>& regions = tab_.window->SatelliteRegions();
  SatelliteChoice choice;
  const int type = std::max(0, Selected(tab_.optSat));
  choice.typeTag = Tag(tab_.optSat, type);
  choice.typeCaption = tab_.optSat[type]->text();
  choice.loopIndex = std::max(0, Selected(tab_.optLoop));
  choice.sizeTag = Tag(tab_.optLoop, choice.loopIndex);
  choice.duration = tab_.cmbLoop->currentText();
  // The hit is passed on even when empty, so a click outside every region still opens a page, the
  // one SatellitePage builds for no hit.
  const WebPage page = SatellitePage(regions, SatelliteHit(regions, at.x(), at.y()), choice, QDate::currentDate());
  platform::BusyPointer hourglass;
  OpenWebPage(page.url, page.caption, 10900, 11200);
}

void GraphicalTabController::ForecastLookup() {
  const QString place = tab_.txtCityStateZip->text();
  {
    // Scoped to the inner block, so the busy pointer goes before the place is saved.
    platform::BusyPointer hourglass;
    OpenWebPage(ForecastLookupUrl(place), kForecastCaption, 10500, 10000);
  }
  // The text is saved as typed, even empty, and only when gSettings is set.
  if (gSettings) setting::Save(*gSettings, setting::CityStZip, place);
}

bool GraphicalTabController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tab_.txtCityStateZip && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ForecastLookup();
      // Swallowed so the box does not also handle Enter.
      return true;
    }
  }
  // A release of any mouse button counts as a click; presses pass through untouched.
  const bool move = event->type() == QEvent::MouseMove, up = event->type() == QEvent::MouseButtonRelease;
  if ((move || up) && (watched == tab_.imgRad || watched == tab_.imgSat)) {
    // Widget pixels here; RadarUnits and SatelliteUnits convert them to map units.
    const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (watched == tab_.imgRad)
      move ? RadarMove(RadarUnits(pos)) : RadarClick(RadarUnits(pos));
    else
      move ? SatelliteMove(SatelliteUnits(pos)) : SatelliteClick(SatelliteUnits(pos));
  }
  // The base filter returns false, so handled mouse events still reach the pictures.
  return QObject::eventFilter(watched, event);
}

// --- the user's links --------------------------------------------------------

void OpenJumpmark(int index) {
  // Out-of-range indices from the command are ignored.
  if (index < 0 || index >= kJumpmarkCount) return;
  const std::optional<QUrl> url = JumpmarkUrl(gJumpmarks[size_t(index)]);
  // An entry with no usable address gets a message instead of opening.
  if (!url) {
    platform::showMessage(QStringLiteral("You must have a valid website entered for this to work.\r\n"
                                         "Please click the appropriate \"!\" to change the link."),
                          kError, platform::MsgIcon::NoIcon);
    return;
  }
  platform::openExternalOrSay(*url);
}

JumpmarkEditor& JumpmarkEditor::Shared() {
  // Made on demand; the dialog has no parent and deletes itself when closed, after which the slot
  // is empty again.
  if (!EditorSlot()) EditorSlot() = new JumpmarkEditor;
  return *EditorSlot();
}

JumpmarkEditor* JumpmarkEditor::IfOpen() { return EditorSlot(); }

JumpmarkEditor::JumpmarkEditor() : QDialog(nullptr) {
  setObjectName(QStringLiteral("frmURLChange"));
  setWindowTitle(QStringLiteral("Change URL"));
  // Together with closeEvent clearing EditorSlot, a closed editor is never handed out again; the
  // next Shared builds a fresh one.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setFont(QFont(QStringLiteral("Arial")));
  auto edit = [](const char* name) {
    auto* e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    return e;
  };
  txtCaption = edit("txtCaption");
  txtURL = edit("txtURL");
  txtUsername = edit("txtUsername");
  txtPassword = edit("txtPassword");
  txtPassword->setEchoMode(QLineEdit::Password);
  lblIndex = new QLabel;
  lblIndex->setObjectName(QStringLiteral("lblIndex"));
  // The hidden label carries the link's index from Fill to Save.
  lblIndex->hide();
  lblNotSaved = new QLabel;
  lblNotSaved->setObjectName(QStringLiteral("lblNotSaved"));
  lblNotSaved->setWordWrap(true);
  lblNotSaved->setStyleSheet(QStringLiteral("color: white; background: #b00000; padding: 2px;"));
  lblNotSaved->hide();
  // A doubled ampersand shows one literal "&" instead of marking a shortcut key.
  cmdSave = new QPushButton(QStringLiteral("Save && Exit"));
  cmdSave->setObjectName(QStringLiteral("cmdSave"));
  cmdCancel = new QPushButton(QStringLiteral("Cancel"));
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblNotSaved);
  layout->addWidget(new QLabel(QStringLiteral("Enter a new web link/button title below:")));
  layout->addWidget(txtCaption);
  layout->addWidget(new QLabel(QStringLiteral("Enter the web site that this link should direct to:")));
  layout->addWidget(txtURL);
  auto* login = new QLabel(QStringLiteral(
      "If this site requires a login, enter your username and password below. Otherwise, leave this blank."));
  login->setWordWrap(true);
  layout->addWidget(login);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Username:")), 0, 0);
  grid->addWidget(txtUsername, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Password:")), 1, 0);
  grid->addWidget(txtPassword, 1, 1);
  layout->addLayout(grid);
  layout->addWidget(lblIndex);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdSave);
  buttons->addWidget(cmdCancel);
  layout->addLayout(buttons);
  resize(420, 260);
  connect(cmdSave, &QPushButton::clicked, this, [this] { Save(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { Cancel(); });
}

JumpmarkEditor::~JumpmarkEditor() {
  if (EditorSlot() == this) EditorSlot() = nullptr;
}

void JumpmarkEditor::Fill(int index) {
  // On a bad index nothing is filled or shown.
  if (index < 0 || index >= kJumpmarkCount) return;
  const Jumpmark& mark = gJumpmarks[size_t(index)];
  txtCaption->setText(mark.Caption);
  txtURL->setText(mark.URL);
  txtUsername->setText(mark.UserName);
  txtPassword->setText(mark.Password);
  lblIndex->setText(QString::number(index));
  // The edit holds for the run; a URLS.ini that could not be read keeps it not.
  lblNotSaved->setText(gJumpmarksFile.NotSavedText(QStringLiteral("the links")));
  // When NotSavedText gives empty text the banner stays hidden.
  lblNotSaved->setVisible(!lblNotSaved->text().isEmpty());
  show();
  // raise brings an already open editor forward when another link is chosen.
  raise();
}

void JumpmarkEditor::Save() {
  // Reads back the index Fill stored; out of range, nothing changes but the window still closes.
  const int index = lblIndex->text().toInt();
  if (index >= 0 && index < kJumpmarkCount) {
    Jumpmark& mark = gJumpmarks[size_t(index)];
    mark.Caption = txtCaption->text();
    mark.URL = txtURL->text();
    mark.UserName = txtUsername->text();
    mark.Password = txtPassword->text();
    // The tab's button named cmdJumpmark plus the index takes the new caption at once, when a tab
    // and such a button exist.
    if (GraphicalTabController* tab = GraphicalTabController::Current())
      if (auto* button = tab->Tab().window->findChild<QPushButton*>(QStringLiteral("cmdJumpmark%1").arg(index)))
        button->setText(mark.Caption);
  }
  close();
}

void JumpmarkEditor::Cancel() { close(); }

void JumpmarkEditor::closeEvent(QCloseEvent* event) {
  QDialog::closeEvent(event);
  // Cleared here, before the deferred delete, so Shared cannot return the closing window.
  if (EditorSlot() == this) EditorSlot() = nullptr;
}

void InstallWeatherPages() {
  SetGraphicalTabHook([](GraphicalTab& tab) { new GraphicalTabController(tab); });
  CommandTable& commands = CommandTable::Instance();
  commands.Install(Command::ForecastLookup, [](int) {
    if (GraphicalTabController* tab = GraphicalTabController::Current()) tab->ForecastLookup();
  });
  commands.Install(Command::OpenNews, [](int index) {
    // News indices outside the list of sites are ignored.
    if (index >= 0 && index < NewsSites().size()) platform::openExternalOrSay(NewsUrl(NewsSites()[index]));
  });
  commands.Install(Command::NwsStatus, [](int) { platform::openExternalOrSay(NwsStatusUrl()); });
  commands.Install(Command::Forum, [](int) { platform::openExternalOrSay(ForumUrl()); });
  commands.Install(Command::Support, [](int) {
    const QUrl mail = SupportMailUrl();
    // An invalid mail URL, or a desktop that cannot open it, shows the support address instead.
    if (!mail.isValid() || !platform::openExternal(mail))
      platform::showMessage(
          QStringLiteral("Could not open default e-mail program. If you wish to send me feedback, e-mail me at ") +
              SupportAddress(),
          QStringLiteral("Galecrest Support"), platform::MsgIcon::NoIcon);
  });
  commands.Install(Command::OpenJumpmark, [](int index) { OpenJumpmark(index); });
  // Reuses the open editor when there is one, refilled for the chosen link.
  commands.Install(Command::EditJumpmark, [](int index) { JumpmarkEditor::Shared().Fill(index); });
}
