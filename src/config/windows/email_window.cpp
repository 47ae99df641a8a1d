/*
 * A single tool window edits an EmailSettingsForm taken from LiveEmailSettings. Each widget edit
 * goes straight into the form, and Show copies the form back into the widgets, with showing_ set
 * so that those copies are not written back. Every button or list action calls the matching form
 * method and then Show, so enabled states, the Save Edits button and the recipient list follow the
 * form. The test message runs as a coroutine the window does not wait for. Save And Exit hides the
 * window and the close event is refused, so the one instance stays in gEmailWindow and is reused.
 */
#include "email_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include "config/email_settings.h"
#include "platform/message_box.h"
#include "platform/open_external.h"
#include "platform/program_folder.h"
#include "platform/windows/window_size.h"
#include "shell/program_state.h"

namespace {

// Created by the first Instance call; the window is only ever hidden, so this stays set and later
// openings reuse the same form and widgets.
EmailWindow* gEmailWindow = nullptr;

// Sets the object name and gives the widget back, so a widget can be made, named and stored in one
// expression.
template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

// Runs the test message to its end; the window does not wait for it, and
// says under the button how it went.
QCoro::Task<> RunTest(EmailSettingsForm* form, QPointer<QLabel> result) {
  // The label is held through a QPointer because it may be deleted while the send is awaited; each
  // use checks it first.
  if (result) result->setText(QStringLiteral("Sending the test message..."));
  MailReport report;
  const EmailSettingsForm::TestOutcome outcome = co_await form->SendTestMessage(&report);
  // Incomplete settings bring up the message even when the label is gone, and the message is
  // modeless, so the running coroutine is not held up by it.
  if (outcome == EmailSettingsForm::TestOutcome::IncompleteSettings)
    platform::showMessageModeless(QStringLiteral("Please setup your email settings"), QStringLiteral("Galecrest Error"),
                                  platform::MsgIcon::Critical);
  // After the await the label may no longer exist; then there is nothing left to update.
  if (!result) co_return;
  switch (outcome) {
    // Nothing to send leaves no result text.
    case EmailSettingsForm::TestOutcome::NothingToSend:
      result->clear();
      break;
    case EmailSettingsForm::TestOutcome::IncompleteSettings:
      result->setText(QStringLiteral("Nothing was sent: please setup your email settings."));
      break;
    case EmailSettingsForm::TestOutcome::Sent:
      result->setText(EmailSettingsForm::TestResultText(report));
      break;
  }
}

}  // namespace

// Built on first use and kept from then on.
EmailWindow& EmailWindow::Instance() {
  if (!gEmailWindow) gEmailWindow = new EmailWindow;
  return *gEmailWindow;
}

void EmailWindow::ShowOver(QWidget* opener) {
  EmailWindow& window = Instance();
  // Over its opener, but never its child: the one window outlives every
  // window that opens it (the bookmark editor is deleted when it closes).
  // The window system keeps it above the window it is transient for; that
  // link goes when the opener does.
  window.winId();
  // The link goes to the opener's top-level window, or to none when there is no opener, as from
  // the alarm window.
  QWindow* over = opener ? opener->window()->windowHandle() : nullptr;
  QWindow* handle = window.windowHandle();
  // The link is changed only when it differs, so a window that is already shown over the same
  // opener is not hidden and shown again.
  if (handle && handle->transientParent() != over) {
    if (window.isVisible()) window.hide();  // the window system takes the link as the window is shown
    handle->setTransientParent(over);
  }
  // Show brings the widgets in line with the form before the window appears.
  window.Show();
  window.show();
  window.raise();
  window.activateWindow();
}

EmailWindow::EmailWindow() : QDialog(nullptr), form_(LiveEmailSettings()) {
  setObjectName(QStringLiteral("FrmEmail"));
  setWindowTitle(QStringLiteral("E-mail/Pager Settings"));
  // No close box, no minimise or maximise; not in the task bar.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(false);
  Build();
  // The widgets are filled before sizing, so that SizeToLayout measures them with their text.
  Show();
  SizeToLayout(this);
  // Centres the window on the screen it is on.
  if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

// Two columns, so that the window fits a 1366 x 768 screen: the server, the
// texts and the test message on the left, the recipients on the right.
void EmailWindow::Build() {
  auto* top = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  columns->addLayout(left);
  columns->addLayout(right, 1);
  top->addLayout(columns, 1);

  auto* server = new QGridLayout;
  int row = 0;
  // Each call puts the label in column 0 and the field in column 1 of the next row of the server
  // grid.
  auto addRow = [&](const QString& label, QWidget* field, const QString& tip = QString()) {
    auto* l = new QLabel(label);
    if (!tip.isEmpty()) l->setToolTip(tip);
    server->addWidget(l, row, 0);
    server->addWidget(field, row, 1);
    ++row;
    return l;
  };
  txtEmailFrom = Named(new QLineEdit, "txtEmailFrom");
  addRow(QStringLiteral("From (Your) E-mail Address:"), txtEmailFrom,
         QStringLiteral("The From and To E-mails can be the same"));
  txtEmailServer = Named(new QLineEdit, "txtEmailServer");
  addRow(QStringLiteral("Outgoing Mail (SMTP) Server:"), txtEmailServer,
         QStringLiteral("You should be able to find this setting in your email program (smtp.example.com)"));
  txtSMTPPort = Named(new QLineEdit, "txtSMTPPort");
  addRow(QStringLiteral("SMTP Port (Default  25)"), txtSMTPPort);
  left->addLayout(server);

  auto* encryption = Named(new QGroupBox(QStringLiteral("Encryption Options")), "fraEncrypt");
  auto* el = new QHBoxLayout(encryption);
  const char* names[] = {"None", "SSL", "TLS"};
  // Button i stands for form_.optEncrypt == i (0 None, 1 SSL, 2 TLS); after ChooseEncryption, Show
  // brings every widget in line with whatever the form changed.
  for (int i = 0; i < 3; ++i) {
    optEncrypt[i] = new QRadioButton(QLatin1String(names[i]));
    optEncrypt[i]->setObjectName(QStringLiteral("optEncrypt%1").arg(i));
    el->addWidget(optEncrypt[i]);
    connect(optEncrypt[i], &QRadioButton::clicked, this, [this, i] {
      form_.ChooseEncryption(i);
      Show();
    });
  }
  left->addWidget(encryption);

  chkAuthenticate = Named(new QCheckBox(QStringLiteral("SMTP Server Requires Authentication")), "chkAuthenticate");
  left->addWidget(chkAuthenticate);
  auto* login = new QGridLayout;
  lblUser = new QLabel(QStringLiteral("Username:"));
  lblPass = new QLabel(QStringLiteral("Password:"));
  txtSMTPUser = Named(new QLineEdit, "txtSMTPUser");
  txtSMTPPass = Named(new QLineEdit, "txtSMTPPass");
  txtSMTPPass->setEchoMode(QLineEdit::Password);
  login->addWidget(lblUser, 0, 0);
  login->addWidget(txtSMTPUser, 0, 1);
  login->addWidget(lblPass, 1, 0);
  login->addWidget(txtSMTPPass, 1, 1);
  left->addLayout(login);
  chkAllowPlainLogin =
      Named(new QCheckBox(QStringLiteral("Allow the login without SSL or TLS (the password then goes unencrypted)")),
            "chkAllowPlainLogin");
  left->addWidget(chkAllowPlainLogin);

  auto* texts = new QGridLayout;
  txtLead = Named(new QLineEdit, "txtLead");
  txtEnd = Named(new QLineEdit, "txtEnd");
  texts->addWidget(new QLabel(QStringLiteral("Header:")), 0, 0);
  texts->addWidget(txtLead, 0, 1);
  texts->addWidget(new QLabel(QStringLiteral("Trailer:")), 1, 0);
  texts->addWidget(txtEnd, 1, 1);
  left->addLayout(texts);

  auto* editor = Named(new QGroupBox(QStringLiteral("E-mail/Pager Recipient Setup")), "fraRecipient");
  auto* ed = new QGridLayout(editor);
  txtToEmail = Named(new QLineEdit, "txtToEmail");
  ed->addWidget(new QLabel(QStringLiteral("To (E-Mail Address):")), 0, 0);
  ed->addWidget(txtToEmail, 0, 1, 1, 3);
  chkPager = Named(new QCheckBox(QStringLiteral("This email address is for a pager or cell phone")), "chkPager");
  ed->addWidget(chkPager, 1, 0, 1, 4);
  chkCompress = Named(new QCheckBox(QStringLiteral("Compress pages")), "chkCompress");
  chkCompress->setToolTip(QStringLiteral("All pages will be sent using abbreviations"));
  cmdAbbreviations = Named(new QPushButton(QStringLiteral("Edit Abbreviations")), "cmdAbbreviations");
  cmdAbbreviations->setToolTip(QStringLiteral("Click to edit the abbreviations file"));
  ed->addWidget(chkCompress, 2, 0, 1, 2);
  ed->addWidget(cmdAbbreviations, 2, 2, 1, 2);
  const QString numberTip = QStringLiteral("How many characters can each page hold?");
  // One row per number box: where to store the new box, its object name, and the texts before and
  // after it.
  struct NumberRow {
    QLineEdit** box;
    const char* name;
    const char* before;
    const char* after;
  } numbers[] = {
      {&txtSplitChars, "txtSplitChars", "Split into multiple pages of ", "characters each. (Leave Blank if no)"},
      {&txtTotalChar, "txtTotalChar", "Maximum character limit for bulletin", "(Leave Blank for entire bulletin)"},
      {&txtDelay, "txtDelay", "Delay between pages", "Secs (Used by some ISPs to keep pages in order)"},
  };
  // These rows start under the To, pager and compress rows (0 to 2).
  int r = 3;
  for (const NumberRow& n : numbers) {
    *n.box = Named(new QLineEdit, n.name);
    (*n.box)->setToolTip(numberTip);
    (*n.box)->setMaximumWidth(70);
    auto* before = new QLabel(QLatin1String(n.before));
    auto* after = new QLabel(QLatin1String(n.after));
    // Kept so that Show can turn the labels on and off together with the pager boxes.
    pagerLabels << before << after;
    ed->addWidget(before, r, 0);
    ed->addWidget(*n.box, r, 1);
    ed->addWidget(after, r, 2, 1, 2);
    ++r;
  }
  cmdAdd = Named(new QPushButton(QStringLiteral("Add To List")), "cmdAdd");
  cmdAdd->setToolTip(QStringLiteral("Add this email address to the mail list"));
  cmdSave = Named(new QPushButton(QStringLiteral("Save Edits")), "cmdSave");
  ed->addWidget(cmdAdd, r, 0);
  ed->addWidget(cmdSave, r, 1);
  right->addWidget(editor);

  right->addWidget(new QLabel(QStringLiteral("Single Click to Edit, Double Click To Remove ")));
  listEmail = Named(new QListWidget, "listEmail");
  listEmail->setMinimumHeight(100);
  right->addWidget(listEmail, 1);
  cmdTest = Named(new QPushButton(QStringLiteral("Send Admin/Test Message")), "cmdTest");
  left->addWidget(cmdTest);
  txtAdmin = Named(new QPlainTextEdit, "txtAdmin");
  txtAdmin->setMaximumHeight(80);
  left->addWidget(txtAdmin);
  lblTestResult = Named(new QLabel, "lblTestResult");
  lblTestResult->setWordWrap(true);
  lblTestResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
  left->addWidget(lblTestResult);
  left->addStretch(1);
  cmdExit = Named(new QPushButton(QStringLiteral("Save And Exit")), "cmdExit");
  top->addWidget(cmdExit, 0, Qt::AlignRight);

  // Edits go into the form at once.
  auto text = [this](QLineEdit* box, QString EmailSettingsForm::*field) {
    // Writes into the form field named by the member pointer; skipped while Show is filling the
    // box, so that its setText does not write back.
    connect(box, &QLineEdit::textChanged, this, [this, field](const QString& t) {
      if (!showing_) form_.*field = t;
    });
  };
  text(txtEmailFrom, &EmailSettingsForm::txtEmailFrom);
  text(txtEmailServer, &EmailSettingsForm::txtEmailServer);
  text(txtSMTPPort, &EmailSettingsForm::txtSMTPPort);
  text(txtSMTPUser, &EmailSettingsForm::txtSMTPUser);
  text(txtSMTPPass, &EmailSettingsForm::txtSMTPPass);
  text(txtLead, &EmailSettingsForm::txtLead);
  text(txtEnd, &EmailSettingsForm::txtEnd);
  text(txtToEmail, &EmailSettingsForm::txtToEmail);
  text(txtSplitChars, &EmailSettingsForm::txtSplitChars);
  text(txtTotalChar, &EmailSettingsForm::txtTotalChar);
  text(txtDelay, &EmailSettingsForm::txtDelay);
  // The admin text is kept like the line boxes, under the same showing_ guard.
  connect(txtAdmin, &QPlainTextEdit::textChanged, this, [this] {
    if (!showing_) form_.txtAdmin = txtAdmin->toPlainText();
  });
  // Authentication changes which controls are enabled, so after the form takes it Show refreshes
  // the window.
  connect(chkAuthenticate, &QCheckBox::toggled, this, [this](bool on) {
    if (showing_) return;
    form_.SetAuthenticate(on ? 1 : 0);
    Show();
  });
  connect(chkAllowPlainLogin, &QCheckBox::toggled, this, [this](bool on) {
    if (!showing_) form_.chkAllowPlainLogin = on ? 1 : 0;
  });
  // The pager box works the same way: the form decides the pager controls and Show applies them.
  connect(chkPager, &QCheckBox::toggled, this, [this](bool on) {
    if (showing_) return;
    form_.SetPager(on ? 1 : 0);
    Show();
  });
  connect(chkCompress, &QCheckBox::toggled, this, [this](bool on) {
    if (!showing_) form_.chkCompress = on ? 1 : 0;
  });
  connect(cmdAdd, &QPushButton::clicked, this, [this] { Add(); });
  connect(cmdSave, &QPushButton::clicked, this, [this] { SaveEdits(); });
  // The list row number is what the form's Click and DoubleClick take.
  connect(listEmail, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { ClickEntry(listEmail->row(item)); });
  connect(listEmail, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { DoubleClickEntry(listEmail->row(item)); });
  connect(cmdTest, &QPushButton::clicked, this, [this] { SendTest(); });
  connect(cmdAbbreviations, &QPushButton::clicked, this, [this] { EditAbbreviations(); });
  connect(cmdExit, &QPushButton::clicked, this, [this] { SaveAndExit(); });
}

// showing_ stays set until the end, so none of the signals raised here write into the form.
void EmailWindow::Show() {
  showing_ = true;
  // Text is set only when it differs, so unchanged boxes raise no textChanged and keep their
  // cursor.
  auto set = [](QLineEdit* box, const QString& text) {
    if (box->text() != text) box->setText(text);
  };
  set(txtEmailFrom, form_.txtEmailFrom);
  set(txtEmailServer, form_.txtEmailServer);
  set(txtSMTPPort, form_.txtSMTPPort);
  // The form keeps numbers: the encryption index and 1 for a ticked box.
  for (int i = 0; i < 3; ++i) optEncrypt[i]->setChecked(form_.optEncrypt == i);
  chkAuthenticate->setChecked(form_.chkAuthenticate == 1);
  for (QWidget* w : std::initializer_list<QWidget*>{lblUser, lblPass, txtSMTPUser, txtSMTPPass, chkAllowPlainLogin})
    w->setEnabled(form_.authControlsEnabled);
  set(txtSMTPUser, form_.txtSMTPUser);
  set(txtSMTPPass, form_.txtSMTPPass);
  chkAllowPlainLogin->setChecked(form_.chkAllowPlainLogin == 1);
  set(txtLead, form_.txtLead);
  set(txtEnd, form_.txtEnd);
  set(txtToEmail, form_.txtToEmail);
  chkPager->setChecked(form_.chkPager == 1);
  chkCompress->setChecked(form_.chkCompress == 1);
  set(txtSplitChars, form_.txtSplitChars);
  set(txtTotalChar, form_.txtTotalChar);
  set(txtDelay, form_.txtDelay);
  for (QWidget* w :
       std::initializer_list<QWidget*>{chkCompress, cmdAbbreviations, txtSplitChars, txtTotalChar, txtDelay})
    w->setEnabled(form_.pagerControlsEnabled);
  for (QLabel* l : pagerLabels) l->setEnabled(form_.pagerControlsEnabled);
  cmdSave->setVisible(form_.saveEditsVisible);
  cmdSave->setEnabled(form_.saveEditsEnabled);
  const QStringList& lines = form_.listEmail();
  // The list is rebuilt only when its lines differ from the form's, so a click that changes
  // nothing keeps the list as it is.
  bool same = listEmail->count() == lines.size();
  for (int i = 0; same && i < lines.size(); ++i) same = listEmail->item(i)->text() == lines[i];
  if (!same) {
    // The selected row is kept across the rebuild if it still exists, e.g. row 3 survives only
    // while the list holds at least four lines.
    const int row = listEmail->currentRow();
    listEmail->clear();
    for (const QString& line : lines) {
      auto* item = new QListWidgetItem(line, listEmail);
      // Shown as stored; a line that mail cannot be sent to is marked, with why.
      const QString problem = EmailSettingsForm::LineProblem(line);
      if (problem.isEmpty()) continue;
      item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
      item->setForeground(QColor(0xb0, 0, 0));
      item->setToolTip(QStringLiteral("This line cannot be sent to: its address is not one plain e-mail address (%1). "
                                      "Click it to put the address right, or double-click it to remove it.")
                           .arg(problem));
    }
    if (row >= 0 && row < listEmail->count()) listEmail->setCurrentRow(row);
  }
  if (txtAdmin->toPlainText() != form_.txtAdmin) txtAdmin->setPlainText(form_.txtAdmin);
  showing_ = false;
}

// A refused address leaves the form untouched; otherwise the form adds the recipient and the
// window is refreshed.
void EmailWindow::Add() {
  if (RefusedAddress()) return;
  form_.Add();
  Show();
}

void EmailWindow::SaveEdits() {
  if (RefusedAddress()) return;
  form_.SaveEdits();
  Show();
}

// An empty refusal from the form means the address is taken; otherwise the reason is shown and the
// To box gets the focus for the correction.
bool EmailWindow::RefusedAddress() {
  const QString refusal = form_.AddressRefusal();
  if (refusal.isEmpty()) return false;
  platform::showMessage(refusal, QStringLiteral("Galecrest Setup"), platform::MsgIcon::Exclamation);
  txtToEmail->setFocus();
  return true;
}

void EmailWindow::ClickEntry(int row) {
  form_.Click(row);
  Show();
}

void EmailWindow::DoubleClickEntry(int row) {
  form_.DoubleClick(row);
  Show();
}

// The returned task is not awaited; RunTest reports into lblTestResult when the send ends.
void EmailWindow::SendTest() { RunTest(&form_, lblTestResult); }

// Opens Abbreviations.txt from the program folder with the system's default handler and names the
// file if that fails.
void EmailWindow::EditAbbreviations() {
  const QString file = platform::programPath(QStringLiteral("Abbreviations.txt"));
  if (!platform::openExternal(QUrl::fromLocalFile(file)))
    platform::showMessage(
        QStringLiteral("Galecrest could not find a default viewer to load the abbreviations file (%1).").arg(file),
        QStringLiteral("Galecrest"));
}

// With no settings loaded the click does nothing; the window is hidden only once the form has
// saved, which it refuses while the To address is unfinished.
void EmailWindow::SaveAndExit() {
  if (!gSettings) return;
  if (!form_.SaveAndExit(*gSettings)) {
    platform::showMessage(QStringLiteral("You still have not added or finished editing the current email address."),
                          QStringLiteral("Galecrest Setup"));
    return;
  }
  hide();
}

// Ignoring the event keeps the window open when the window system asks it to close.
void EmailWindow::closeEvent(QCloseEvent* event) {
  // Only "Save And Exit" leaves the window.
  event->ignore();
}
