/*
 * The property page dialog for the control. Build lays out the text boxes, lists, check box and
 * buttons. SetSelectedControls stores the selection as guarded pointers and fills the fields from
 * the first control's properties, with loading_ set so that filling them does not count as an
 * edit. User edits set changed_ and enable Apply. Apply and OK write the fields back through the
 * tkb conversions and show any error in a warning box. The "..." buttons use an installed chooser
 * or, when none is installed, the colour dialog.
 */
#include "tickerbox/windows/options_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "tickerbox/control_error.h"
#include "tickerbox/values.h"

namespace TKBTxtScrll {

namespace {

// Empty until SetColorChooser installs one; while it is empty, btnShowColor_Click opens
// ShowColorDialog.
Options::ColorChooser& Chooser() {
  static Options::ColorChooser chooser;
  return chooser;
}

// A drop-down list that tells when its list is opened.
class DropDownList : public QComboBox {
 public:
  DropDownList(QWidget* parent, std::function<void()> onDropDown)
      : QComboBox(parent), onDropDown_(std::move(onDropDown)) {}
  // The callback runs before the list opens, so merely opening a list marks the page changed.
  void showPopup() override {
    onDropDown_();
    QComboBox::showPopup();
  }

 private:
  std::function<void()> onDropDown_;
};

QString HostErrorText(const tkb::ControlError& error) {
  // The error's number, then a blank line, then its description.
  return QStringLiteral("Run-time error '%1':\n\n%2").arg(error.number).arg(error.description);
}

// Selects the item whose index is the value; a value without an item is an
// invalid property value for the list.
void SelectIndex(QComboBox* list, const QVariant& value) {
  // Item index equals the property value; a ShadowDirection of 4 selects the fifth item, while 5
  // throws because that list has five items.
  const int index = value.toInt();
  if (index < 0 || index >= list->count()) throw tkb::ControlError::InvalidPropertyValue();
  list->setCurrentIndex(index);
}

}  // namespace

// Returns the chooser it replaces; installing an empty one brings back the dialog.
Options::ColorChooser Options::SetColorChooser(ColorChooser chooser) {
  ColorChooser previous = std::move(Chooser());
  Chooser() = std::move(chooser);
  return previous;
}

Options::Options(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Options"));
  setWindowTitle(QStringLiteral("Color Options"));
  Build();
  // This must follow Build, which creates buttons_; the page starts unchanged, with Apply
  // disabled.
  SetChanged(false);
}

Options::~Options() = default;

void Options::Build() {
  auto* grid = new QGridLayout;
  int row = 0;
  auto addLabel = [this, grid](const char* caption, int r, int c) {
    grid->addWidget(new QLabel(QString::fromLatin1(caption), this), r, c);
  };
  auto addEdit = [this](const char* name) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
  };

  // The colour rows: a text box and its "..." button.
  const char* colorLabels[3] = {"Font Color:", "Shadow Color:", "Background Color:"};
  const char* colorNames[3] = {"txtFontColor", "txtShadowColor", "txtBackgroundColor"};
  // Pointers to the member fields let the loop assign them; the order (font, shadow, background)
  // matches the boxes array in btnShowColor_Click.
  QLineEdit** colorBoxes[3] = {&txtFontColor, &txtShadowColor, &txtBackgroundColor};
  for (int i = 0; i < 3; ++i, ++row) {
    addLabel(colorLabels[i], row, 0);
    *colorBoxes[i] = addEdit(colorNames[i]);
    grid->addWidget(*colorBoxes[i], row, 1, 1, 3);
    btnShowColor[i] = new QPushButton(QStringLiteral("..."), this);
    btnShowColor[i]->setObjectName(QStringLiteral("btnShowColor%1").arg(i));
    // The button's width is the text's width plus 16 pixels.
    btnShowColor[i]->setFixedWidth(btnShowColor[i]->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    // Captures i by value, so each button passes its own index.
    connect(btnShowColor[i], &QPushButton::clicked, this, [this, i] { btnShowColor_Click(i); });
    grid->addWidget(btnShowColor[i], row, 4);
  }

  // Shadow depth, scroll rate and scroll repeat on one row.
  auto* numbers = new QHBoxLayout;
  const char* numberLabels[3] = {"Shadow Depth:", "Scroll Rate:", "Scroll Repeat:"};
  const char* numberNames[3] = {"txtShadowSize", "txtScrollSpeed", "txtScrollRepeat"};
  QLineEdit** numberBoxes[3] = {&txtShadowSize, &txtScrollSpeed, &txtScrollRepeat};
  for (int i = 0; i < 3; ++i) {
    numbers->addWidget(new QLabel(QString::fromLatin1(numberLabels[i]), this));
    *numberBoxes[i] = addEdit(numberNames[i]);
    (*numberBoxes[i])->setMaximumWidth(70);
    numbers->addWidget(*numberBoxes[i]);
  }
  grid->addLayout(numbers, row++, 0, 1, 5);

  // Captures row by reference and advances it, so each list takes the next grid row.
  auto addList = [&](const char* caption, const char* name) {
    addLabel(caption, row, 0);
    auto* list = new DropDownList(this, [this] { MarkChanged(); });
    list->setObjectName(QString::fromLatin1(name));
    grid->addWidget(list, row++, 1, 1, 4);
    return list;
  };
  cboBorderStyle = addList("Border Style:", "cboBorderStyle");
  cboScrollDirection = addList("Scroll Direction:", "cboScrollDirection");
  cboShadowDirection = addList("Shadow Direction:", "cboShadowDirection");

  chkWordWrap = new QCheckBox(QStringLiteral("WordWrap"), this);
  chkWordWrap->setObjectName(QStringLiteral("chkWordWrap"));
  grid->addWidget(chkWordWrap, row++, 1, 1, 4);

  addLabel("Text:", row++, 0);
  txtText = addEdit("txtText");
  grid->addWidget(txtText, row++, 0, 1, 5);

  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addWidget(buttons_);

  // PropertyPage_Initialize: the three lists.
  cboBorderStyle->addItems({QStringLiteral("0 = None"), QStringLiteral("1 = FixedSingle")});
  cboScrollDirection->addItems(
      {QStringLiteral("0 = tkbDefault"), QStringLiteral("1 = tkbVertical"), QStringLiteral("2 = tkbHorizontal")});
  cboShadowDirection->addItems(
      {QStringLiteral("0 = tkbDropShadowDefault"), QStringLiteral("1 = tkbDropShadowNorthWest"),
       QStringLiteral("2 = tkbDropShadowNorthEast"), QStringLiteral("3 = tkbDropShadowSouthWest"),
       QStringLiteral("4 = tkbDropShadowSouthEast")});
  // The lists show no item until a control is loaded; the change signals are connected only below,
  // so this does not mark the page.
  for (QComboBox* list : {cboBorderStyle, cboScrollDirection, cboShadowDirection}) list->setCurrentIndex(-1);

  // What marks the page as changed; an edit of the background colour alone
  // does not.
  for (QLineEdit* box : {txtFontColor, txtShadowColor, txtShadowSize, txtScrollSpeed, txtScrollRepeat, txtText})
    connect(box, &QLineEdit::textChanged, this, &Options::MarkChanged);
  // Text changes reach MarkChanged through both signals.
  connect(txtText, &QLineEdit::editingFinished, this, &Options::MarkChanged);
  connect(chkWordWrap, &QCheckBox::stateChanged, this, &Options::MarkChanged);
  for (QComboBox* list : {cboBorderStyle, cboScrollDirection, cboShadowDirection})
    connect(list, &QComboBox::currentIndexChanged, this, &Options::MarkChanged);

  connect(buttons_->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { ApplyFromButtons(); });
  connect(buttons_, &QDialogButtonBox::accepted, this, [this] {
    // OK closes at once when nothing changed; otherwise it closes only if applying succeeds.
    if (!changed_ || ApplyFromButtons()) accept();
  });
  // Cancel closes without writing anything.
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void Options::MarkChanged() {
  // Ignored while the fields are being filled from a control.
  if (!loading_) SetChanged(true);
}

void Options::SetChanged(bool changed) {
  changed_ = changed;
  // Apply is enabled exactly when changed_ is true.
  buttons_->button(QDialogButtonBox::Apply)->setEnabled(changed);
}

std::optional<QString> Options::SetSelectedControls(const QList<QObject*>& controls) {
  // The previous selection is replaced, not extended.
  selected_.clear();
  for (QObject* control : controls) selected_ << control;
  return PropertyPage_SelectionChanged();
}

QList<QObject*> Options::SelectedControls() const {
  QList<QObject*> controls;
  // A control destroyed since selection appears as a null entry.
  for (const QPointer<QObject>& control : selected_) controls << control.data();
  return controls;
}

std::optional<QString> Options::PropertyPage_SelectionChanged() {
  // Only the first control is read; nothing happens when there is none or when it has been
  // destroyed.
  if (selected_.isEmpty() || !selected_.first()) return std::nullopt;
  QObject* control = selected_.first();
  // The page reads its fields here; what it sets is no edit of the user's.
  loading_ = true;
  std::optional<QString> failure;
  // A throw stops filling at the failing list; fields already set keep their new text.
  try {
    chkWordWrap->setChecked(control->property("WordWrap").toBool());
    // A BackColor of 0x8000000F is shown as "&H8000000F".
    txtBackgroundColor->setText(tkb::ColorText(control->property("BackColor").toUInt()));
    txtFontColor->setText(tkb::ColorText(control->property("FontColor").toUInt()));
    txtShadowColor->setText(tkb::ColorText(control->property("ShadowColor").toUInt()));
    txtScrollRepeat->setText(tkb::SingleText(control->property("ScrollRepeatCount").toFloat()));
    txtScrollSpeed->setText(QString::number(control->property("ScrollSpeed").toInt()));
    txtShadowSize->setText(QString::number(control->property("ShadowSize").toInt()));
    txtText->setText(control->property("Text").toString());
    // The lists come last, so an out-of-range value leaves every text box already filled.
    SelectIndex(cboScrollDirection, control->property("ScrollDirection"));
    SelectIndex(cboShadowDirection, control->property("ShadowDirection"));
    SelectIndex(cboBorderStyle, control->property("BorderStyle"));
  } catch (const tkb::ControlError& error) {
    failure = HostErrorText(error);
  }
  // On both success and failure, loading ends and the page is marked unchanged.
  loading_ = false;
  SetChanged(false);
  return failure;
}

std::optional<QString> Options::PropertyPage_ApplyChanges() {
  // Only the first selected control is written.
  if (selected_.isEmpty() || !selected_.first()) return std::nullopt;
  QObject* control = selected_.first();
  // Properties are written in order, and the first bad text throws; properties written before it
  // keep their new values.
  try {
    control->setProperty("WordWrap", chkWordWrap->isChecked());
    // The text is parsed as a number: "16711680" gives 0xFF0000, and "&H80000005" gives
    // 0x80000005.
    control->setProperty("BackColor", QVariant::fromValue<quint32>(tkb::ToOleColor(txtBackgroundColor->text())));
    control->setProperty("FontColor", QVariant::fromValue<quint32>(tkb::ToOleColor(txtFontColor->text())));
    control->setProperty("ShadowColor", QVariant::fromValue<quint32>(tkb::ToOleColor(txtShadowColor->text())));
    // "1e40" is beyond float range and overflows.
    control->setProperty("ScrollRepeatCount", QVariant::fromValue<float>(tkb::ToSingle(txtScrollRepeat->text())));
    // "2.5" rounds to 2, and "2147483648" overflows.
    control->setProperty("ScrollSpeed", QVariant::fromValue<int>(tkb::ToLong(txtScrollSpeed->text())));
    // "40000" is outside the Integer range and overflows.
    control->setProperty("ShadowSize", QVariant::fromValue<short>(tkb::ToInteger(txtShadowSize->text())));
    control->setProperty("Text", txtText->text());
    // The list's current index is the value written.
    control->setProperty("ScrollDirection", cboScrollDirection->currentIndex());
    control->setProperty("ShadowDirection", cboShadowDirection->currentIndex());
    control->setProperty("BorderStyle", cboBorderStyle->currentIndex());
  } catch (const tkb::ControlError& error) {
    return HostErrorText(error);
  }
  return std::nullopt;
}

// Apply and OK: an error keeps the page open and changed.
bool Options::ApplyFromButtons() {
  if (const std::optional<QString> failure = PropertyPage_ApplyChanges()) {
    // The page stays open and changed_ stays true, so Apply remains enabled.
    QMessageBox::warning(this, windowTitle(), *failure);
    return false;
  }
  SetChanged(false);
  return true;
}

void Options::btnShowColor_Click(int index) {
  // A copy is called, so a chooser that installs another during the call keeps running.
  const ColorChooser chooser = Chooser();
  const ColorChoice choice = chooser ? chooser(this) : ShowColorDialog(this);
  // Cancel leaves the text box as it was.
  if (choice.cancelled) return;
  QLineEdit* boxes[3] = {txtFontColor, txtShadowColor, txtBackgroundColor};
  // Setting the font or shadow box marks the page changed through its textChanged connection; an
  // index outside 0 to 2 is ignored.
  if (index >= 0 && index < 3) boxes[index]->setText(tkb::ColorText(choice.color));
}

}  // namespace TKBTxtScrll
