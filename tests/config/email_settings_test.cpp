// The e-mail and pager settings as the program keeps them: loading with the
// server's port split off, the encryption ports, the recipient editor's
// rules, the two saves, the test message, and the password in the keyring.
#include <gtest/gtest.h>

#include <QFile>

#include "config/email_settings.h"
#include "platform/registry.h"
#include "platform/secret_store.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "support/test_env.h"
#include "support/wait.h"

using testing_support::Await;

namespace {

// Fixture shared by the e-mail tests; the members are built in declaration order, so the registry
// can take its path from env and settings can point at registry, and moving a member above the one
// it uses would hand it an unbuilt object.
class EmailSettingsTest : public ::testing::Test {
 protected:
  // The recipient list and the encryption flag are process-wide globals that the form reads and
  // writes, so each test starts them empty and at 0 to keep one test's entries out of the next.
  void SetUp() override {
    gEmailRecipients.clear();
    gEmailEncryptFlag = 0;
  }
  // Cleared again so recipients added here do not reach tests that run later in the same process.
  void TearDown() override { gEmailRecipients.clear(); }
  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
};

TEST_F(EmailSettingsTest, LoadingSplitsTheServersPortAndEnablesTheLogin) {
  // The stored server carries its own port; Load splits it off, and that port wins over the
  // separate SMTPPort value, so the box shows 2525, not 587.
  settings.SaveSetting("Settings", "EmailServer", "mail.example.net:2525");
  settings.SaveSetting("Settings", "SMTPPort", "587");
  settings.SaveSetting("Settings", "EmailEncryptFlag", "2");
  settings.SaveSetting("Settings", "SMTPAuth", "1");
  EmailSettingsForm form;
  form.Load(settings);
  EXPECT_EQ(form.txtEmailServer, "mail.example.net");
  EXPECT_EQ(form.txtSMTPPort, "2525");
  EXPECT_EQ(form.optEncrypt, 2);
  EXPECT_EQ(gEmailEncryptFlag, 2);
  EXPECT_TRUE(form.authControlsEnabled);
  // The footer's opening words take the program name given to CRegSettings.
  EXPECT_TRUE(form.txtEnd.startsWith("This weather bulletin was brought to you by Galecrest at "));
  // With no pager ticked the pager boxes stay disabled, and Save Edits is shown but disabled until
  // an entry is clicked.
  EXPECT_FALSE(form.pagerControlsEnabled);
  EXPECT_TRUE(form.saveEditsVisible);
  EXPECT_FALSE(form.saveEditsEnabled);

  // The ports of the encryption buttons; a port typed afterwards is the one kept.
  for (const auto& [index, port] : std::vector<std::pair<int, QString>>{{1, "465"}, {2, "587"}, {0, "25"}}) {
    // Each encryption button puts its own port in the box (1 gives 465, 2 gives 587, 0 gives 25)
    // and copies its index to the global flag; the loop ends on 0, which is why the save below
    // writes "0".
    form.ChooseEncryption(index);
    EXPECT_EQ(form.txtSMTPPort, port);
    EXPECT_EQ(gEmailEncryptFlag, index);
  }
  form.txtSMTPPort = "2600";
  // Succeeds because no address is waiting unadded in txtToEmail.
  ASSERT_TRUE(form.SaveAndExit(settings));
  EXPECT_EQ(settings.GetSetting("Settings", "EmailServer", ""), "mail.example.net");
  EXPECT_EQ(settings.GetSetting("Settings", "SMTPPort", ""), "2600");
  EXPECT_EQ(settings.GetSetting("Settings", "EmailEncryptFlag", ""), "0");

  settings.SaveSetting("Settings", "SMTPAuth", "0");
  // A second form shows that Load reads SMTPAuth anew each time, turning the login boxes off for
  // "0".
  EmailSettingsForm again;
  again.Load(settings);
  EXPECT_FALSE(again.authControlsEnabled);
}

// Each recipient is kept as six comma fields: address, pager flag, compress flag, then the split,
// total and delay numbers, left empty for a plain address.
TEST_F(EmailSettingsTest, TheRecipientEditor) {
  EmailSettingsForm form;
  form.Load(settings);

  form.txtToEmail = "spotter@example.org";
  form.Add();
  form.txtToEmail = "5551234@pager.example.net";
  // Ticking the pager box also ticks compress and enables the three number boxes.
  form.SetPager(1);
  EXPECT_EQ(form.chkCompress, 1) << "a pager compresses by default";
  EXPECT_TRUE(form.pagerControlsEnabled);
  form.txtSplitChars = "120";
  form.txtTotalChar = "480";
  form.txtDelay = "5";
  form.Add();
  form.txtToEmail = "spotter@example.org";
  form.Add();  // the same address twice gives two entries
  // Add performs no duplicate check, so the plain address appears at both index 0 and index 2.
  EXPECT_EQ(gEmailRecipients, QStringList({"spotter@example.org,0,0,,,", "5551234@pager.example.net,1,1,120,480,5",
                                           "spotter@example.org,0,0,,,"}));
  EXPECT_TRUE(form.txtToEmail.isEmpty());
  EXPECT_EQ(form.chkPager, 0);
  EXPECT_FALSE(form.pagerControlsEnabled);

  // Unticking the pager box empties the numbers and the compress box.
  form.SetPager(1);
  form.txtSplitChars = "99";
  form.SetPager(0);
  EXPECT_EQ(form.chkCompress, 0);
  EXPECT_TRUE(form.txtSplitChars.isEmpty());
  EXPECT_FALSE(form.pagerControlsEnabled);

  // Clicking entries: a bare address is completed; a short line leaves boxes empty.
  gEmailRecipients << "bare@example.org"
                   << "short@pager.example.net,1,0,160";
  // The two appended lines sit at indexes 3 and 4; clicking the bare address rewrites the stored
  // line in place into the full six-field form.
  form.Click(3);
  EXPECT_EQ(gEmailRecipients[3], "bare@example.org,0,0,,,");
  EXPECT_EQ(form.txtToEmail, "bare@example.org");
  EXPECT_EQ(form.chkPager, 0);
  // A four-field line fills the boxes it has and leaves total and delay empty; its pager flag "1"
  // enables the pager boxes, and any click enables Save Edits.
  form.Click(4);
  EXPECT_EQ(form.txtToEmail, "short@pager.example.net");
  EXPECT_EQ(form.chkPager, 1);
  EXPECT_EQ(form.txtSplitChars, "160");
  EXPECT_TRUE(form.txtTotalChar.isEmpty());
  EXPECT_TRUE(form.txtDelay.isEmpty());
  EXPECT_TRUE(form.pagerControlsEnabled);
  EXPECT_TRUE(form.saveEditsEnabled);

  // Save Edits replaces exactly the clicked entry, in its place.
  form.Click(1);
  form.txtDelay = "10";
  form.SaveEdits();
  EXPECT_EQ(gEmailRecipients[1], "5551234@pager.example.net,1,1,120,480,10");
  EXPECT_FALSE(form.saveEditsVisible);
  EXPECT_TRUE(form.txtToEmail.isEmpty());

  // A double click removes without a question and leaves the editor empty.
  form.DoubleClick(0);
  EXPECT_EQ(gEmailRecipients.size(), 4);
  EXPECT_EQ(gEmailRecipients[0], "5551234@pager.example.net,1,1,120,480,10");
  EXPECT_TRUE(form.txtToEmail.isEmpty());
  EXPECT_FALSE(form.saveEditsVisible);

  // Hand-edited lines do not trouble the editor.
  gEmailRecipients << "odd@example.org,x"
                   << "odd2@example.org,1,y,,";
  // These lines have too few fields or flags that are not numbers; the test only requires that the
  // clicks return, and a flag that is not a number reads as unticked.
  form.Click(4);
  form.Click(5);
  EXPECT_EQ(form.txtToEmail, "odd2@example.org");
  EXPECT_EQ(form.chkCompress, 0);
}

TEST_F(EmailSettingsTest, SaveAndExitWaitsForTheEditedAddressTheExitSaveDoesNot) {
  EmailSettingsForm form;
  form.Load(settings);
  form.txtEmailFrom = "alerts@example.net";
  form.txtToEmail = "spotter@example.org";  // typed, not yet added
  // SaveAndExit refuses while an address is typed but not added, and writes nothing; the "none"
  // default proves EmailFrom was never stored.
  EXPECT_FALSE(form.SaveAndExit(settings));
  EXPECT_EQ(settings.GetSetting("Settings", "EmailFrom", "none"), "none");
  // The exit save writes even with the unadded address.
  form.SaveAtExit(settings);
  EXPECT_EQ(settings.GetSetting("Settings", "EmailFrom", "none"), "alerts@example.net");
  // Add empties the address box, which lets SaveAndExit go through.
  form.Add();
  form.txtEmailFrom = "other@example.net";
  EXPECT_TRUE(form.SaveAndExit(settings));
  EXPECT_EQ(settings.GetSetting("Settings", "EmailFrom", "none"), "other@example.net");
}

// The login password lives in the keyring, never in the settings file.
TEST_F(EmailSettingsTest, ThePasswordGoesToTheKeyring) {
  // Passing the store as CRegSettings' third argument sends SMTPPass to the secret service instead
  // of the registry file.
  platform::KeychainSecretStore keychain(testing_support::testSecretService());
  CRegSettings withKeychain("Galecrest", &registry, &keychain);
  EmailSettingsForm form;
  form.Load(withKeychain);
  form.txtSMTPPass = "hunter2-mail";
  // If the password cannot be saved or read back, no secret service is reachable; the test skips,
  // unless GALECREST_TEST_KEYRING is set, in which case it fails.
  if (!form.SaveAndExit(withKeychain) || withKeychain.GetSetting("Settings", "SMTPPass", "") != "hunter2-mail") {
    if (qEnvironmentVariableIsSet("GALECREST_TEST_KEYRING")) FAIL() << "no secret service answered";
    GTEST_SKIP() << "no secret service on this machine";
  }
  // Reads the raw registry file to show the password text never reached it.
  QFile file(env.registryPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_FALSE(file.readAll().contains("hunter2-mail"));
}

// Stands in for the mail sender: it records each call as "subject | body", adds " | given" when
// the given text is used, and returns a fixed report.
class RecordingSender : public EmailAlertSender {
 public:
  QCoro::Task<MailReport> SendEmailAlert(QString subject, QString body, bool useGivenText) override {
    sent << subject + " | " + body + (useGivenText ? " | given" : "");
    co_return MailReport{1, 0, false, {}};
  }
  QStringList sent;
};

TEST_F(EmailSettingsTest, TheTestMessage) {
  // The subject is the program name, " Admin Message - ", then the month unpadded, the day padded
  // to two digits, a two-digit year and a 12-hour time, so 14:07 becomes 02:07 PM.
  EXPECT_EQ(EmailSettingsForm::TestSubject(QDateTime(QDate(2009, 6, 5), QTime(14, 7))),
            "Galecrest Admin Message - 6/05/09 02:07 PM");
  RecordingSender sender;
  // Installs the global sender; it is reset to nullptr at the end so that nothing later calls this
  // local object after it is destroyed.
  SetEmailAlertSender(&sender);
  EmailSettingsForm form;
  form.Load(settings);
  // The checks come in order: empty admin text gives NothingToSend, then a missing sender address
  // or server gives IncompleteSettings, and only with both plus one recipient is the message Sent.
  EXPECT_EQ(Await(form.SendTestMessage()), EmailSettingsForm::TestOutcome::NothingToSend);
  form.txtAdmin = "Testing the spotter network";
  EXPECT_EQ(Await(form.SendTestMessage()), EmailSettingsForm::TestOutcome::IncompleteSettings);
  form.txtEmailFrom = "alerts@example.net";
  form.txtEmailServer = "127.0.0.1";
  gEmailRecipients << "spotter@example.org,0,0,,,";
  EXPECT_EQ(Await(form.SendTestMessage()), EmailSettingsForm::TestOutcome::Sent);
  ASSERT_EQ(sender.sent.size(), 1);
  EXPECT_TRUE(sender.sent[0].startsWith("Galecrest Admin Message - "));
  // The admin text is the body, sent with useGivenText set.
  EXPECT_TRUE(sender.sent[0].endsWith(" | Testing the spotter network | given"));
  SetEmailAlertSender(nullptr);
}

}  // namespace
