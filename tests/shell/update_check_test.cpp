// The program update check and the shell commands, against a real HTTP
// server on 127.0.0.1.
#include <gtest/gtest.h>

#include "library/library_services.h"
#include "platform/message_box.h"
#include "platform/open_external.h"
#include "platform/program_folder.h"
#include "shell/menu_commands.h"
#include "shell/tasks.h"
#include "support/http_test_server.h"
#include "support/test_env.h"
#include "support/wait.h"

namespace {

// Each test gets a real HTTP server and the product library as its only installed service. Boxes
// and external opens are recorded in shown and opened instead of reaching the screen.
class UpdateCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Points the program's web site at the local server, so the version file and the help page are
    // asked of it.
    qputenv("GALECREST_WEB_SITE", server.Url().toUtf8());
    InstallServices({nullptr, nullptr, &library, nullptr, nullptr});
    // Messages are recorded as "title: text" and questions as "title? text", so an expected string
    // also tells which kind of box appeared.
    platform::setMessageHandler(
        [this](const QString& text, const QString& title, platform::MsgIcon) { shown << title + ": " + text; });
    // The question's reply is the fixture's answer, which each case sets before its check.
    platform::setQuestionHandler([this](const QString& text, const QString& title) {
      shown << title + "? " + text;
      return answer;
    });
    // The opener's result is openerWorks. When it is false, the shell commands must say that no
    // viewer was found.
    platform::setExternalOpener([this](const QUrl& url) {
      opened << url.toString();
      return openerWorks;
    });
  }
  void TearDown() override {
    // Clears the program's running tasks, so a check still waiting cannot make a later test's
    // check busy or already running.
    RunningTasks::Instance().Reset();
    qunsetenv("GALECREST_WEB_SITE");
    ResetServices();
    platform::setMessageHandler({});
    platform::setQuestionHandler({});
    platform::setExternalOpener({});
  }
  testing_support::ScopedProgramEnv env;
  testing_support::HttpTestServer server;
  ProductLibraryServices library;
  QStringList shown, opened;
  // By default a question is declined and an open succeeds.
  bool answer = false, openerWorks = true;
};

TEST_F(UpdateCheckTest, Outcomes) {
  // The question text joins its two lines with "\r\n".
  const QString newer =
      "Galecrest Program Update? Your Version is 4.2. The latest version is 4.3.\r\n"
      "Would you like to download the latest version now?";
  // One check per case: what the server returns, the reply to any question, and the outcome, box
  // and opens expected. "4.2 \n" keeps its blank, so "4.2 " differs from 4.2 and is offered as
  // newer. A 200 page that is no version counts as a server that is down.
  struct Case {
    const char* what;
    int status;
    QByteArray body;
    bool yes;
    UpdateCheck outcome;
    QString message;
    QStringList opened;
  } cases[] = {
      {"the same version",
       200,
       "4.2\r\n",
       false,
       UpdateCheck::Current,
       "Galecrest Program Update: Your Version 4.2 is the most current version of Galecrest.",
       {}},
      {"a newer version, declined", 200, "4.3\n", false, UpdateCheck::Declined, newer, {}},
      {"a newer version, downloaded",
       200,
       "4.3\n",
       true,
       UpdateCheck::Downloading,
       newer,
       {server.Url() + "/download.html"}},
      {"the version with a blank",
       200,
       "4.2 \n",
       false,
       UpdateCheck::Declined,
       "Galecrest Program Update? Your Version is 4.2. The latest version is 4.2 .\r\n"
       "Would you like to download the latest version now?",
       {}},
      {"no version file",
       404,
       "",
       false,
       UpdateCheck::ServerDown,
       "Galecrest: The Server is down. Cannot determine latest updated version. Please check back later.",
       {}},
      {"an error page",
       200,
       "<html><body>Service Unavailable</body></html>",
       false,
       UpdateCheck::ServerDown,
       "Galecrest: The Server is down. Cannot determine latest updated version. Please check back later.",
       {}},
  };
  for (const Case& c : cases) {
    // Sets this case's reply at the version path before the check asks for it.
    server.Serve("/GCversion.txt", {c.status, c.body});
    shown.clear();
    opened.clear();
    answer = c.yes;
    // Await runs the check's task to its end and yields its outcome.
    EXPECT_EQ(testing_support::Await(CheckForProgramUpdate()), c.outcome) << c.what;
    // Exactly one box per check, whatever the outcome.
    EXPECT_EQ(shown, QStringList({c.message})) << c.what;
    EXPECT_EQ(opened, c.opened) << c.what;
  }
  // Six cases and six requests: one fetch per check, none repeated or skipped.
  EXPECT_EQ(server.Requests().count("/GCversion.txt"), 6);
}

// Busy is reported as busy, not as a server that is down; a second check
// while one waits does nothing.
TEST_F(UpdateCheckTest, BusyIsNotDown) {
  // The trailing true holds each reply at the server until Release. This lets a download stay in
  // flight while the next step runs.
  server.Serve("/held.txt", {200, "product", "text/plain", true});
  server.Serve("/GCversion.txt", {200, "4.2\r\n", "text/plain", true});
  // The library's own download takes the transfer that the update check needs.
  QCoro::Task<platform::DownloadResult> other = library.DownloadText(server.Url() + "/held.txt");
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Held() == 1; }));
  // Busy, with its own message, rather than ServerDown.
  EXPECT_EQ(testing_support::Await(CheckForProgramUpdate()), UpdateCheck::Busy);
  EXPECT_EQ(shown, QStringList({"Galecrest: Galecrest is busy with another download. Please check for an update "
                                "again in a moment."}));
  server.Release("/held.txt");
  EXPECT_TRUE(testing_support::Await(std::move(other)).ok());

  shown.clear();
  QCoro::Task<UpdateCheck> first = CheckForProgramUpdate();
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Held() == 1; }));
  // A second check while the first waits returns AlreadyRunning at once and shows no box.
  EXPECT_EQ(testing_support::Await(CheckForProgramUpdate()), UpdateCheck::AlreadyRunning);
  EXPECT_TRUE(shown.isEmpty());
  server.Release("/GCversion.txt");
  // Released, the first check reads "4.2" and finds the program current.
  EXPECT_EQ(testing_support::Await(std::move(first)), UpdateCheck::Current);
}

TEST_F(UpdateCheckTest, ShellCommandsOpenFilesAndPagesAsUrls) {
  // Files open as file: URLs under the program's home, and the help page opens on the web site.
  ViewLogFile();
  ViewWhatsNew();
  OpenHelpPage();
  EXPECT_EQ(opened, QStringList({QUrl::fromLocalFile(env.home() + "/galecrest.log").toString(),
                                 QUrl::fromLocalFile(env.home() + "/whatsnew.txt").toString(),
                                 server.Url() + "/galecrest_help.htm"}));
  // With the opener failing, each command shows one message naming its target.
  openerWorks = false;
  ViewLogFile();
  ViewWhatsNew();
  OpenHelpPage();
  // Each message names what could not be opened, and where it is.
  EXPECT_EQ(shown,
            QStringList({"Galecrest: Galecrest could not find a default viewer to load the log file (" + env.home() +
                             "/galecrest.log).",
                         "Galecrest: Galecrest could not find a default viewer to load the list of what's new (" +
                             env.home() + "/whatsnew.txt).",
                         "Galecrest: Galecrest could not find a default viewer to load the help page (" + server.Url() +
                             "/galecrest_help.htm)."}));
  // openExternal returns false for a javascript: URL and an ftp: URL.
  EXPECT_FALSE(platform::openExternal(QUrl("javascript:alert(1)")));
  EXPECT_FALSE(platform::openExternal(QUrl("ftp://example.org/x")));
}

}  // namespace
