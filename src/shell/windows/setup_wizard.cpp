/*
 * Runs the modal first-run wizard on one dialog whose controls are shown or hidden by page. Page 1
 * needs a name: Next stores it, passes it to the nameShown callback, then switches to page 2 and
 * loads the licence from license.html in the program folder. Back returns to page 1 with the
 * second welcome text. I Agree stores AppInfo = "1" and accepts; I Decline rejects, which Run
 * reports as false.
 */
#include "setup_wizard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "platform/file_roads.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "shell/windows/image_catalogue.h"
#include "shell/windows/object_names.h"

namespace {
const char* kWelcome =
    "Welcome to the Galecrest Setup Wizard! Just follow the prompts, enter the appropriate information, and you'll "
    "be on your way to automatically receiving the latest warning information from the National Weather Service in "
    "an easy to using integrated browsing environment.";
// Shown after Back; it differs from kWelcome only in its closing words.
const char* kWelcomeAgain =
    "Welcome to the Galecrest Setup Wizard! Just follow the prompts, enter the appropriate information, and you'll "
    "be on your way to automatically receiving the latest warning information from the National Weather Service in "
    "an easy-to-use customizable interface.";
const char* kNamePrompt =
    "Please enter your name below to personalize your copy of Galecrest. This information will be used in varies "
    "parts of the program to show correct ownership.";
}  // namespace

SetupWizard::SetupWizard(CRegSettings& settings, std::function<void(const QString&)> nameShown, QWidget* parent)
    : QDialog(parent), settings_(settings), nameShown_(std::move(nameShown)) {
  setObjectName(QStringLiteral("frmSetup"));
  setWindowTitle(QStringLiteral("Galecrest Setup"));
  // No close box: the two buttons of page 2 are the only ways out.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  // Together with exec in Run, the caller waits until the wizard ends.
  setModal(true);
  resize(560, 400);

  Image1 = new QLabel;
  Image1->setPixmap(MainImagePixmap(MainImage::Program, 96));
  Label1 = new QLabel(QString::fromLatin1(kWelcome));
  Label2 = new QLabel(QString::fromLatin1(kNamePrompt));
  Label3 = new QLabel(QStringLiteral("Your Name:"));
  for (QLabel* l : {Label1, Label2}) l->setWordWrap(true);
  txtName = new QLineEdit;
  Label4 = new QLabel(QStringLiteral("License Agreement"));
  RichTextBox1 = new QTextBrowser;
  cmdBack = new QPushButton(QStringLiteral("<< Back"));
  cmdNext = new QPushButton(QStringLiteral("Next >>"));
  cmdAgree = new QPushButton(QStringLiteral("I &Agree"));
  cmdDecline = new QPushButton(QStringLiteral("I &Decline"));
  // Gives each control its form name so it can be found by object name.
  SetObjectNames({{Image1, "Image1"},
                  {Label1, "Label1"},
                  {Label2, "Label2"},
                  {Label3, "Label3"},
                  {txtName, "txtName"},
                  {Label4, "Label4"},
                  {RichTextBox1, "RichTextBox1"},
                  {cmdBack, "cmdBack"},
                  {cmdNext, "cmdNext"},
                  {cmdAgree, "cmdAgree"},
                  {cmdDecline, "cmdDecline"}});

  auto* content = new QVBoxLayout;
  content->addWidget(Label1);
  content->addWidget(Label2);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(Label3);
  nameRow->addWidget(txtName);
  content->addLayout(nameRow);
  content->addWidget(Label4);
  content->addWidget(RichTextBox1, 1);
  content->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(Image1, 0, Qt::AlignTop);
  top->addLayout(content, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdDecline);
  buttons->addWidget(cmdAgree);
  buttons->addStretch();
  buttons->addWidget(cmdBack);
  buttons->addWidget(cmdNext);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(buttons);

  connect(cmdNext, &QPushButton::clicked, this, &SetupWizard::Next);
  connect(cmdBack, &QPushButton::clicked, this, &SetupWizard::Back);
  // AppInfo is written before accept(), so Run returns true only after the agreement is stored.
  connect(cmdAgree, &QPushButton::clicked, this, [this] {
    setting::Save(settings_, setting::AppInfo, QStringLiteral("1"));
    accept();
  });
  connect(cmdDecline, &QPushButton::clicked, this, &QDialog::reject);
  // Starts on page 1, where the licence buttons are hidden and disabled.
  ShowPage(1);
}

void SetupWizard::ShowPage(int page) {
  // Only page 1 counts as the first page; any other number shows the licence page.
  const bool first = page == 1;
  for (QWidget* w : std::initializer_list<QWidget*>{Label1, Label2, Label3, txtName}) w->setVisible(first);
  Label4->setVisible(!first);
  RichTextBox1->setVisible(!first);
  // Next is enabled only on page 1, and OnFirstPage reads the page from that.
  cmdNext->setEnabled(first);
  cmdBack->setEnabled(!first);
  for (QPushButton* b : {cmdAgree, cmdDecline}) {
    b->setVisible(!first);
    b->setEnabled(!first);
  }
  // Enter moves on: Next on the first page, "I Agree" on the licence page;
  // it never declines.
  for (QPushButton* b : {cmdBack, cmdNext, cmdAgree, cmdDecline}) b->setAutoDefault(false);
  (first ? cmdNext : cmdAgree)->setDefault(true);
  (first ? cmdAgree : cmdNext)->setDefault(false);
}

bool SetupWizard::OnFirstPage() const { return cmdNext->isEnabled(); }

void SetupWizard::Next() {
  // An empty name keeps the wizard on page 1; spaces alone still count as a name.
  if (txtName->text().isEmpty()) {
    platform::showMessage(QStringLiteral("Please enter your name to show correct ownership"),
                          QStringLiteral("Galecrest"));
    txtName->setFocus();
    return;
  }
  // The name is stored before the licence appears, so it stays saved even when the user then
  // declines.
  setting::Save(settings_, setting::Name, txtName->text());
  if (nameShown_) nameShown_(txtName->text());
  ShowPage(2);
  // The agreement ships as HTML (license.html); without it the page still offers both buttons.
  platform::ReadFailure failure = platform::ReadFailure::None;
  // The read is capped at kReadCap and reports why it failed, so a missing file and other failures
  // get different texts in the box.
  if (const std::optional<QByteArray> license =
          platform::readWholeFile(platform::programPath(QStringLiteral("license.html")), platform::kReadCap, &failure))
    RichTextBox1->setHtml(QString::fromUtf8(*license));
  else if (failure == platform::ReadFailure::Missing)
    RichTextBox1->setPlainText(
        QStringLiteral("The licence agreement (license.html) is missing from the program folder."));
  else
    RichTextBox1->setPlainText(
        platform::cannotReadText(QStringLiteral("The licence agreement (license.html)"), failure) + QLatin1Char('.'));
}

void SetupWizard::Back() {
  ShowPage(1);
  // Only the labels are reset; the name typed before stays in the box.
  Label1->setText(QString::fromLatin1(kWelcomeAgain));
  Label2->setText(QString::fromLatin1(kNamePrompt));
  Label3->setText(QStringLiteral("Your Name:"));
}

// True only when I Agree accepted; I Decline or any other reject gives false.
bool SetupWizard::Run() { return exec() == QDialog::Accepted; }
