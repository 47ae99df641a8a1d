// The e-mail and pager settings window, driven offscreen by its controls.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>

#include "config/email_settings.h"
#include "config/windows/email_window.h"
#include "platform/message_box.h"
#include "platform/open_external.h"
#include "platform/registry.h"
#include "platform/windows/dialogs.h"
#include "platform/windows/window_size.h"
#include "shell/config_file.h"
#include "shell/main_frame.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "support/answer_box.h"
#include "support/find_control.h"
#include "support/pointer.h"
#include "support/smtp_test_server.h"
#include "support/test_env.h"
#include "support/wait.h"
#include "warnings/mail_alerts.h"

using testing_support::Find;

namespace {

TEST(EmailWindow, TheWindowsRulesByItsControls) {
  testing_support::ScopedProgramEnv env;
  platform::Registry registry(env.registryPath());
  CRegSettings settings("Galecrest", &registry);
  settings.SaveSetting("Settings", "EmailServer", "mail.example.net:2525");
  gSettings = &settings;
  gEmailRecipients = {"first@example.org,0,0,,,"};
  QStringList messages;
  platform::setMessageHandler(
      [&](const QString& text, const QString& title, platform::MsgIcon) { messages << title + ": " + text; });
  QList<QUrl> opened;
  platform::setExternalOpener([&](const QUrl& url) {
    opened << url;
    return true;
  });

  // The window's load, from this test's store (the one window and its form
  // outlive a test).
  LiveEmailSettings().Load(settings);
  EmailWindow::ShowOver(nullptr);
  EmailWindow& w = EmailWindow::Instance();
  EXPECT_EQ(w.windowTitle(), "E-mail/Pager Settings");
  EXPECT_EQ(Find<QLineEdit>(w, "txtEmailServer")->text(), "mail.example.net");
  EXPECT_EQ(Find<QLineEdit>(w, "txtSMTPPort")->text(), "2525");
  EXPECT_FALSE(Find<QLineEdit>(w, "txtSMTPUser")->isEnabled());
  EXPECT_FALSE(Find<QLineEdit>(w, "txtSplitChars")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(w, "cmdSave")->isEnabled());
  EXPECT_EQ(Find<QListWidget>(w, "listEmail")->count(), 1);

  // The login boxes follow the authentication box; the ports follow the encryption.
  Find<QCheckBox>(w, "chkAuthenticate")->click();
  EXPECT_TRUE(Find<QLineEdit>(w, "txtSMTPPass")->isEnabled());
  EXPECT_EQ(Find<QLineEdit>(w, "txtSMTPPass")->echoMode(), QLineEdit::Password);
  Find<QRadioButton>(w, "optEncrypt2")->click();
  EXPECT_EQ(Find<QLineEdit>(w, "txtSMTPPort")->text(), "587");
  EXPECT_EQ(gEmailEncryptFlag, 2);

  // A pager recipient typed in and added.
  QTest::keyClicks(Find<QLineEdit>(w, "txtToEmail"), "5551234@pager.example.net");
  Find<QCheckBox>(w, "chkPager")->click();
  EXPECT_TRUE(Find<QCheckBox>(w, "chkCompress")->isChecked());
  EXPECT_TRUE(Find<QLineEdit>(w, "txtSplitChars")->isEnabled());
  QTest::keyClicks(Find<QLineEdit>(w, "txtSplitChars"), "120");
  QTest::keyClicks(Find<QLineEdit>(w, "txtDelay"), "5");
  Find<QPushButton>(w, "cmdAbbreviations")->click();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(opened[0].toLocalFile().endsWith("/Abbreviations.txt"));
  Find<QPushButton>(w, "cmdAdd")->click();
  EXPECT_EQ(gEmailRecipients.last(), "5551234@pager.example.net,1,1,120,,5");
  EXPECT_TRUE(Find<QLineEdit>(w, "txtToEmail")->text().isEmpty());
  EXPECT_FALSE(Find<QLineEdit>(w, "txtSplitChars")->isEnabled());

  const QByteArray shots = qgetenv("GALECREST_SCREENSHOT_DIR");
  if (!shots.isEmpty()) w.grab().save(QString::fromLocal8Bit(shots) + "/email.png");

  // Edited in place, then the first removed by a double click.
  auto* list = Find<QListWidget>(w, "listEmail");
  ASSERT_EQ(list->count(), 2);
  w.ClickEntry(1);
  EXPECT_EQ(Find<QLineEdit>(w, "txtSplitChars")->text(), "120");
  EXPECT_TRUE(Find<QPushButton>(w, "cmdSave")->isEnabled());
  Find<QLineEdit>(w, "txtSplitChars")->setText("160");
  Find<QPushButton>(w, "cmdSave")->click();
  EXPECT_EQ(list->item(1)->text(), "5551234@pager.example.net,1,1,160,,5");
  EXPECT_TRUE(Find<QPushButton>(w, "cmdSave")->isHidden());
  w.DoubleClickEntry(0);
  EXPECT_EQ(gEmailRecipients, QStringList({"5551234@pager.example.net,1,1,160,,5"}));

  // "Save And Exit" waits for the address being typed.
  QTest::keyClicks(Find<QLineEdit>(w, "txtToEmail"), "unfinished@");
  Find<QPushButton>(w, "cmdExit")->click();
  EXPECT_EQ(messages, QStringList({"Galecrest Setup: You still have not added or finished editing the current email "
                                   "address."}));
  EXPECT_TRUE(w.isVisible());
  Find<QLineEdit>(w, "txtToEmail")->clear();
  Find<QLineEdit>(w, "txtEmailFrom")->setText("alerts@example.net");
  Find<QPushButton>(w, "cmdExit")->click();
  EXPECT_FALSE(w.isVisible()) << "saved and hidden";
  EXPECT_EQ(settings.GetSetting("Settings", "EmailFrom", ""), "alerts@example.net");
  EXPECT_EQ(settings.GetSetting("Settings", "SMTPPort", ""), "587");
  EXPECT_EQ(settings.GetSetting("Settings", "SMTPAuth", ""), "1");
  // The window stays the store: the senders read what it holds.
  EXPECT_EQ(LiveEmailSettings().txtEmailFrom, "alerts@example.net");
  // Its close box does nothing.
  EmailWindow::ShowOver(nullptr);
  w.close();
  EXPECT_TRUE(w.isVisible());
  w.hide();

  platform::setMessageHandler({});
  platform::setExternalOpener({});
  gSettings = nullptr;
  gEmailRecipients.clear();
}

// The window fits a 1366 x 768 screen, and "Send Admin/Test Message" says
// in the window how it went: with the mail server down, and with it up.
TEST(EmailWindow, FitsASmallScreenAndSaysHowTheTestMessageWent) {
  testing_support::ScopedProgramEnv env;
  platform::Registry registry(env.registryPath());
  CRegSettings settings("Galecrest", &registry);
  gSettings = &settings;
  gEmailRecipients = {"spotter@example.org,0,0,,,"};
  ProgramMailSender mailer;
  SetEmailAlertSender(&mailer);
  QStringList messages;
  platform::setModelessMessageHandler(
      [&](const QString& text, const QString&, platform::MsgIcon) { messages << text; });

  LiveEmailSettings().Load(settings);  // the window's load, from this test's store
  EmailWindow::ShowOver(nullptr);
  EmailWindow& w = EmailWindow::Instance();
  EXPECT_LE(w.minimumSize().width(), 1366);
  EXPECT_LE(w.minimumSize().height() + kFrameAllowance, 768);
  EXPECT_LE(w.height() + kFrameAllowance, 768);
  w.resize(w.minimumSize());
  QApplication::processEvents();
  for (const char* name : {"cmdExit", "cmdTest", "txtAdmin", "listEmail", "cmdAdd"}) {
    QWidget* control = Find<QWidget>(w, name);
    EXPECT_EQ(testing_support::UnderPointer(control, control->rect().center())->window(), &w);
    EXPECT_TRUE(w.rect().contains(QRect(control->mapTo(&w, QPoint(0, 0)), control->size()))) << name;
  }

  testing_support::SmtpTestServer up{{}};
  ASSERT_TRUE(up.Started());
  const struct {
    int port;
    const char* said;
  } cases[] = {
      {testing_support::SmtpTestServer::ClosedPort(), "The test message could not be sent (1 of 1 messages failed): "},
      {up.Port(), "The test message was sent (1 message)."},
  };
  auto* result = Find<QLabel>(w, "lblTestResult");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    Find<QLineEdit>(w, "txtEmailFrom")->setText("alerts@example.net");
    Find<QLineEdit>(w, "txtEmailServer")->setText("127.0.0.1");
    testing_support::ClickBox(Find<QRadioButton>(w, "optEncrypt0"));
    if (Find<QCheckBox>(w, "chkAuthenticate")->isChecked())
      testing_support::ClickBox(Find<QCheckBox>(w, "chkAuthenticate"));
    Find<QLineEdit>(w, "txtSMTPPort")->setText(QString::number(c.port));
    auto* text = Find<QPlainTextEdit>(w, "txtAdmin");
    text->clear();
    text->setFocus();
    QTest::keyClicks(text, "Testing the spotter network");
    EXPECT_EQ(testing_support::ClickOn(Find<QPushButton>(w, "cmdTest")), Find<QPushButton>(w, "cmdTest"));
    ASSERT_TRUE(testing_support::WaitUntil([&] { return result->text().startsWith("The test message"); }, 25000))
        << result->text().toStdString();
    EXPECT_TRUE(result->text().startsWith(c.said)) << result->text().toStdString();
    EXPECT_TRUE(result->isVisible());
  }
  EXPECT_TRUE(up.WaitForMessages(1));
  EXPECT_TRUE(messages.isEmpty());

  w.hide();
  SetEmailAlertSender(nullptr);
  platform::setModelessMessageHandler({});
  gSettings = nullptr;
  gEmailRecipients.clear();
}

// The address box typed into as a user types: clicked, all of it chosen, then the text.
void TypeAddress(QLineEdit* box, const QString& text) {
  testing_support::ClickOn(box);
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_Delete);
  QTest::keyClicks(box, text);
}

QStringList Texts(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

// A recipient line holds six fields separated by commas: "Add To List" and
// "Save Edits" take one plain address and nothing else, and say why; the
// list keeps what it held and the editor what was typed, to be corrected.
TEST(EmailWindow, AddAndSaveEditsTakeOnlyOnePlainAddress) {
  testing_support::ScopedProgramEnv env;
  platform::Registry registry(env.registryPath());
  CRegSettings settings("Galecrest", &registry);
  gSettings = &settings;
  gEmailRecipients = {"first@example.org,0,0,,,"};
  platform::installDesktopDialogs();  // the desktop's own boxes, answered as a user answers them
  LiveEmailSettings().Load(settings);
  EmailWindow::ShowOver(nullptr);
  EmailWindow& w = EmailWindow::Instance();
  auto* address = Find<QLineEdit>(w, "txtToEmail");
  auto* add = Find<QPushButton>(w, "cmdAdd");
  auto* save = Find<QPushButton>(w, "cmdSave");
  auto* list = Find<QListWidget>(w, "listEmail");
  const QString longest = QString(242, QLatin1Char('r')) + "@example.org";  // 254 characters
  ASSERT_EQ(longest.size(), 254);

  const struct {
    const char* what;
    QString typed;
    const char* why;
  } refused[] = {
      {"a name with a comma", "\"Roe, Rita\" <rita@example.org>", "it holds a display name or quotes"},
      {"a name", "Rita Roe <rita@example.org>", "it holds a display name or quotes"},
      {"two addresses", "rita@example.org,sam@example.org", "it holds a comma"},
      {"two addresses and a blank", "rita@example.org; sam@example.org", "it holds a semicolon"},
      {"a blank inside", "rita roe@example.org", "it holds blanks"},
      {"a blank after it", "rita@example.org ", "it holds blanks"},
      {"no @", "rita.example.org", "it has no \"@\""},
      {"nothing after the @", "rita@", "it has nothing before or after its \"@\""},
      {"255 characters", "r" + longest, "it is longer than 254 characters"},
  };
  for (const bool editing : {false, true}) {
    for (const auto& c : refused) {
      SCOPED_TRACE(std::string(editing ? "Save Edits, " : "Add To List, ") + c.what);
      const QStringList before = gEmailRecipients;
      if (editing) {
        testing_support::ClickItem(list, 0);
        ASSERT_EQ(address->text(), before[0].section(',', 0, 0));
        ASSERT_TRUE(save->isVisible());
      }
      TypeAddress(address, c.typed);
      ASSERT_EQ(address->text(), c.typed);
      QPushButton* button = editing ? save : add;
      auto box = testing_support::AnswerNextBox(testing_support::ClickButton("OK"));
      EXPECT_EQ(testing_support::ClickOn(button), button);
      ASSERT_TRUE(box->seen) << "no box said why";
      EXPECT_EQ(box->title, "Galecrest Setup");
      EXPECT_TRUE(box->text.startsWith(QStringLiteral("The address box does not hold one plain e-mail address: ") +
                                       c.why + "."))
          << box->text.toStdString();
      EXPECT_EQ(gEmailRecipients, before);
      EXPECT_EQ(Texts(list), before);
      EXPECT_EQ(address->text(), c.typed) << "kept, to be corrected";
      if (editing) {
        EXPECT_TRUE(save->isVisible()) << "still there for the corrected address";
      }
    }
  }

  // Corrected, it is taken without a word: the longest address in place of
  // the entry being edited, and one more added.
  auto none = testing_support::AnswerNextBox(testing_support::ClickButton("OK"), 200);
  TypeAddress(address, longest);
  testing_support::ClickOn(save);
  EXPECT_FALSE(save->isVisible());
  TypeAddress(address, "rita@example.org");
  testing_support::ClickOn(add);
  EXPECT_FALSE(none->seen) << none->text.toStdString();
  EXPECT_EQ(gEmailRecipients, QStringList({longest + ",0,0,,,", "rita@example.org,0,0,,,"}));
  EXPECT_EQ(Texts(list), gEmailRecipients);
  EXPECT_TRUE(address->text().isEmpty());

  w.hide();
  platform::setMessageHandler({});
  platform::setQuestionHandler({});
  platform::setChoiceHandler({});
  platform::setModelessMessageHandler({});
  platform::setAsyncQuestionHandler({});
  gSettings = nullptr;
  gEmailRecipients.clear();
}

// Recipient lines that are no plain address (a galecrest.cfg edited by
// hand, or written when the window took anything) are marked in the list
// with why, are never sent to, and are said as failed by the whole line
// as the list shows it, in the window and in the log; the plain one gets
// its mail from "Galecrest" and the sender address, addressed to itself
// alone.  Sent from the window as a user sends the test message, to a real
// SMTP server.
TEST(EmailWindow, MailGoesOnlyToPlainAddressesFromGalecrest) {
  testing_support::ScopedProgramEnv env;
  platform::Registry registry(env.registryPath());
  CRegSettings settings("Galecrest", &registry);
  gSettings = &settings;
  ASSERT_TRUE(testing_support::writeFile(config_file::ConfigPath(),
                                         "[Alarm Configuration]\r\n[Counties Selected]\r\n[County/Zone Codes]\r\n"
                                         "[Marine Selected]\r\n[Marine Zone Codes]\r\n[NWS Office Headers]\r\n"
                                         "[NWS Count]\r\n[States]\r\n[States Count]\r\n[Email]\r\n"
                                         "\"Roe, Rita\" <rita@example.org>,0,0,,,\r\n"
                                         "Sam Roe <sam@example.org>,0,0,,,\r\n"
                                         "rita@example.org,0,0,,,\r\n"
                                         "[End]\r\n"));
  config_file::StartupConfig config;
  ASSERT_EQ(config_file::ReadAtStartup(config_file::ConfigPath(), &config), config_file::ReadOutcome::Read);
  gEmailRecipients = config.recipients;  // as the start puts them in the window's list
  ASSERT_EQ(gEmailRecipients.size(), 3);
  ProgramMailSender mailer;
  SetEmailAlertSender(&mailer);
  SetMailPacing({20, 20});
  testing_support::SmtpTestServer server{{}};
  ASSERT_TRUE(server.Started());

  LiveEmailSettings().Load(settings);
  EmailWindow::ShowOver(nullptr);
  EmailWindow& w = EmailWindow::Instance();
  // The lines as stored; those that cannot be sent to are marked, with why.
  auto* list = Find<QListWidget>(w, "listEmail");
  ASSERT_EQ(Texts(list), gEmailRecipients);
  const struct {
    const char* why;  // empty: the line can be sent to
  } marks[] = {{"it holds a display name or quotes"}, {"it holds a display name or quotes"}, {""}};
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    const QListWidgetItem* item = list->item(row);
    if (*marks[row].why) {
      EXPECT_FALSE(item->icon().isNull()) << "marked";
      EXPECT_EQ(item->foreground().color(), QColor(0xb0, 0, 0));
      EXPECT_TRUE(item->toolTip().startsWith(QStringLiteral("This line cannot be sent to: its address is not one "
                                                            "plain e-mail address (") +
                                             marks[row].why + ")."))
          << item->toolTip().toStdString();
    } else {
      EXPECT_TRUE(item->icon().isNull()) << "not marked";
      EXPECT_TRUE(item->toolTip().isEmpty()) << item->toolTip().toStdString();
    }
  }
  auto type = [&w](const char* name, const QString& text) {
    auto* box = Find<QLineEdit>(w, name);
    testing_support::ClickOn(box);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
  };
  type("txtEmailFrom", "alerts@example.net");
  type("txtEmailServer", "127.0.0.1");
  testing_support::ClickBox(Find<QRadioButton>(w, "optEncrypt0"));
  type("txtSMTPPort", QString::number(server.Port()));
  auto* text = Find<QPlainTextEdit>(w, "txtAdmin");
  testing_support::ClickOn(text);
  QTest::keyClicks(text, "Testing the spotter network");
  auto* result = Find<QLabel>(w, "lblTestResult");
  EXPECT_EQ(testing_support::ClickOn(Find<QPushButton>(w, "cmdTest")), Find<QPushButton>(w, "cmdTest"));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return result->text().startsWith("The test message"); }, 25000))
      << result->text().toStdString();
  EXPECT_TRUE(result->text().startsWith("The test message could not be sent (2 of 3 messages failed): "))
      << result->text().toStdString();
  // Named by the whole line, as the list shows it.
  EXPECT_TRUE(
      result->text().endsWith(": The recipient line is not one plain e-mail address (it holds a display "
                              "name or quotes): Sam Roe <sam@example.org>,0,0,,,"))
      << result->text().toStdString();
  const QString log = QString::fromUtf8(testing_support::readFile(env.home() + "/galecrest.log"));
  for (const char* line : {"\"Roe, Rita\" <rita@example.org>,0,0,,,", "Sam Roe <sam@example.org>,0,0,,,"})
    EXPECT_TRUE(log.contains(QStringLiteral("EMAIL SEND ERROR")) &&
                log.contains(QStringLiteral("The recipient line is not one plain e-mail address (it holds a "
                                            "display name or quotes): ") +
                             line + "\r\n"))
        << log.toStdString();

  // The run has ended: one message, to the plain address alone.
  const QList<QByteArray> got = server.Messages();
  ASSERT_EQ(got.size(), 1);
  EXPECT_EQ(got[0].count("X-Envelope-To: "), 1) << got[0].toStdString();
  EXPECT_TRUE(got[0].contains("X-Envelope-From: alerts@example.net\r\nX-Envelope-To: rita@example.org\r\n"))
      << got[0].toStdString();
  EXPECT_TRUE(got[0].contains("\r\nFrom: \"Galecrest\" <alerts@example.net>\r\n")) << got[0].toStdString();
  EXPECT_TRUE(got[0].contains("\r\nTo: rita@example.org\r\n")) << got[0].toStdString();
  const testing_support::SmtpTestServer::Shown shown = server.ShownMessages().value(0);
  EXPECT_EQ(shown.from, QStringList({"Galecrest <alerts@example.net>"}));
  EXPECT_EQ(shown.to, QStringList({" <rita@example.org>"}));
  EXPECT_TRUE(shown.body.contains("Testing the spotter network"));

  w.hide();
  SetMailPacing({});
  SetEmailAlertSender(nullptr);
  gSettings = nullptr;
  gEmailRecipients.clear();
}

// A frame whose status line is put together as the main window's is.
class StatusLineFrame : public SilentFrame {
 public:
  void SetStatus(const QString& text) override { line.SetStatus(text); }
  void SetFailure(StandingFailure which, const QString& text) override { line.SetFailure(which, text); }
  StatusLineText line;
};

// The mail server is down: the test message's failure stands on the status
// line until the settings are saved ("Save And Exit") no longer sending to
// the recipients it names.  Saved without some of them it names the
// others; saved without any of them, or with mail turned off, it ends;
// saved still sending to all of them (a pager's pages changed) it stands.
TEST(EmailWindow, AFailedMailEndsWhenTheSettingsNoLongerSendToItsRecipients) {
  testing_support::ScopedProgramEnv env;
  platform::Registry registry(env.registryPath());
  CRegSettings settings("Galecrest", &registry);
  gSettings = &settings;
  ProgramMailSender mailer;
  SetEmailAlertSender(&mailer);
  SetMailPacing({20, 20});
  StatusLineFrame frame;
  SetFrame(&frame);
  const QStringList recipients = {"spotter@example.org,0,0,,,", "pager@example.org,1,0,120,,",
                                  "Sam Roe <sam@example.org>,0,0,,,"};
  LiveEmailSettings().Load(settings);
  EmailWindow::ShowOver(nullptr);
  EmailWindow& w = EmailWindow::Instance();
  auto* list = Find<QListWidget>(w, "listEmail");
  auto edit = [&](int row, const char* box, const QString& text) {
    testing_support::ClickItem(list, row);
    TypeAddress(Find<QLineEdit>(w, box), text);
    testing_support::ClickOn(Find<QPushButton>(w, "cmdSave"));
  };
  auto remove = [&](int row) { testing_support::ClickItem(list, row, true); };

  const struct {
    const char* what;
    std::function<void()> change;
    const char* standing;  // empty: ended
  } cases[] = {
      {"saved as it is", [] {}, "E-mail not sent to spotter@example.org and 2 more: "},
      {"the pager's pages changed", [&] { edit(1, "txtSplitChars", "160"); },
       "E-mail not sent to spotter@example.org and 2 more: "},
      {"the first recipient removed", [&] { remove(0); }, "Page not sent to pager@example.org and 1 more: "},
      {"the line that is no plain address corrected", [&] { edit(2, "txtToEmail", "sam@example.org"); },
       "E-mail not sent to spotter@example.org and 1 more: "},
      {"every recipient removed",
       [&] {
         for (int row = 2; row >= 0; --row) remove(row);
       },
       ""},
      {"no mail server (mail turned off)", [&] { TypeAddress(Find<QLineEdit>(w, "txtEmailServer"), ""); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gEmailRecipients = recipients;
    EmailWindow::ShowOver(nullptr);
    ASSERT_EQ(Texts(list), recipients);
    TypeAddress(Find<QLineEdit>(w, "txtEmailFrom"), "alerts@example.net");
    TypeAddress(Find<QLineEdit>(w, "txtEmailServer"), "127.0.0.1");
    testing_support::ClickBox(Find<QRadioButton>(w, "optEncrypt0"));
    TypeAddress(Find<QLineEdit>(w, "txtSMTPPort"), QString::number(testing_support::SmtpTestServer::ClosedPort()));
    auto* text = Find<QPlainTextEdit>(w, "txtAdmin");
    text->clear();
    testing_support::ClickOn(text);
    QTest::keyClicks(text, "Testing the spotter network");
    auto* result = Find<QLabel>(w, "lblTestResult");
    result->clear();
    testing_support::ClickOn(Find<QPushButton>(w, "cmdTest"));
    ASSERT_TRUE(testing_support::WaitUntil([&] { return result->text().startsWith("The test message"); }, 25000))
        << result->text().toStdString();
    ASSERT_TRUE(frame.line.Text().startsWith("E-mail not sent to spotter@example.org and 2 more: "))
        << frame.line.Text().toStdString();

    c.change();
    testing_support::ClickOn(Find<QPushButton>(w, "cmdExit"));
    EXPECT_FALSE(w.isVisible()) << "saved";
    if (*c.standing) {
      EXPECT_TRUE(frame.line.Text().startsWith(c.standing)) << frame.line.Text().toStdString();
      EXPECT_TRUE(frame.line.HasFailure());
    } else {
      EXPECT_FALSE(frame.line.HasFailure()) << frame.line.Text().toStdString();
    }
  }

  w.hide();
  SetFrame(nullptr);
  SetMailPacing({});
  SetEmailAlertSender(nullptr);
  gSettings = nullptr;
  gEmailRecipients.clear();
}

}  // namespace
