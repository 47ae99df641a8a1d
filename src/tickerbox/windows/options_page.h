#pragma once
// Options: the control's property page "Color Options", as a dialog that
// stands in for the host's property pages dialog.  It edits the colours,
// the shadow depth, the scroll rate and repeat, the border, the scroll and
// shadow directions, word wrap and the text of the first of the controls it
// is given, by property name, so any object with those properties will do.
//
// Loading and applying do not trap errors: a value that a list cannot show
// or a text that is no number ends the step at that field and the error
// text is returned to the caller (the OK and Apply buttons show it).

#include <QDialog>
#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

#include "tickerbox/windows/color_picker.h"
#include "tickerbox/windows/tickerbox_export.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;

namespace TKBTxtScrll {

class TICKERBOX_EXPORT Options : public QDialog {
  Q_OBJECT

 public:
  explicit Options(QWidget* parent = nullptr);
  ~Options() override;

  // The host hands the page its selected controls; the page loads its fields
  // from the first.  The error text when loading stopped at a field.
  std::optional<QString> SetSelectedControls(const QList<QObject*>& controls);
  QList<QObject*> SelectedControls() const;

  std::optional<QString> PropertyPage_SelectionChanged();  // loads the fields from the first control
  std::optional<QString> PropertyPage_ApplyChanges();      // writes them into the first control

  // Whether a field was edited since the page was loaded or applied; the
  // host offers applying only then.
  bool Changed() const { return changed_; }
  void SetChanged(bool changed);

  void btnShowColor_Click(int index);  // index 0 font, 1 shadow, 2 background colour

  // The colour chooser the "..." buttons use (ShowColorDialog unless replaced);
  // returns the one it replaces.  An empty chooser brings back the dialog.
  using ColorChooser = std::function<ColorChoice(QWidget* owner)>;
  static ColorChooser SetColorChooser(ColorChooser chooser);

 private:
  void Build();
  void MarkChanged();
  bool ApplyFromButtons();

  QList<QPointer<QObject>> selected_;
  bool changed_ = false;
  bool loading_ = false;

  QLineEdit* txtFontColor = nullptr;
  QLineEdit* txtShadowColor = nullptr;
  QLineEdit* txtBackgroundColor = nullptr;
  QPushButton* btnShowColor[3] = {nullptr, nullptr, nullptr};
  QLineEdit* txtShadowSize = nullptr;
  QLineEdit* txtScrollSpeed = nullptr;
  QLineEdit* txtScrollRepeat = nullptr;
  QComboBox* cboBorderStyle = nullptr;
  QComboBox* cboScrollDirection = nullptr;
  QComboBox* cboShadowDirection = nullptr;
  QCheckBox* chkWordWrap = nullptr;
  QLineEdit* txtText = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace TKBTxtScrll
