// Pictures by file name, from an EMWIN graphics store folder and from a
// real product server on 127.0.0.1: what is asked of the server, what
// reaches national/, what opens, and every failure with its message,
// status or log entry.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include "library/graphic_product.h"
#include "library/product_retrieval.h"
#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "platform/registry.h"
#include "shell/log.h"
#include "shell/main_frame.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "support/product_server.h"
#include "support/test_env.h"
#include "support/wait.h"

using testing_support::Await;
using testing_support::ProductServer;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// Tests ShowGraphicProduct, which finds a picture by name in the EMWIN graphics store folder or
// downloads it from the product server into national/, then hands the path and caption to the
// picture opener. The fixture points the primary server at a local ProductServer. It records
// modeless messages, status texts, caption restores and opened pictures through replaceable
// handlers, and saves the store folder in the settings before LoadEmwinStore reads them. TearDown
// puts every handler and global back. The cases cover which data source and EMWINInternet setting
// permit a request, how a download replaces or keeps the national copy, and which names are
// refused before any request.
QByteArray Gif() { return readFile(QStringLiteral(GALECREST_LIBRARY_FIXTURES "/RADALLUS.GIF")); }

// A picture drawn here, in the given format.
QByteArray Drawn(const char* format, QColor colour) {
  // A 64×48 picture of one colour; different colours and formats give distinct bytes, so one copy
  // can be told from another.
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

class CaptionFrame : public SilentFrame {
 public:
  void SetStatus(const QString& text) override { statuses << text; }
  // Counts caption restores; the time-out path must restore exactly once.
  void RestoreCaption() override { ++captionsRestored; }
  QStringList statuses;
  int captionsRestored = 0;
};

class GraphicProductTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.IsListening());
    qputenv("GALECREST_PRIMARY_SERVER", server.Url().toUtf8());
    platform::setModelessMessageHandler([this](const QString& text, const QString& title, platform::MsgIcon) {
      messages << text;
      titles << title;
    });
    gSettings = &settings;
    OptionsForTests().dataSource = DataSource::Internet;
    gServerURLs = {server.PrimaryUrl(), QString(), QString()};
    settings.SaveSetting("Settings", "EMWINGraphicsDir", store());  // without its trailing slash
    // LoadEmwinStore reads the folder from the settings, so SaveSetting must come first; the
    // loaded option gains a trailing slash.
    ASSERT_TRUE(LoadEmwinStore(settings));
    // Reset again in TearDown, because the failure test lowers it to 1.
    gRequestTimeout = 60;
    SetFrame(&frame);
    // Records each open as "path | caption" in place of showing a viewer.
    SetPictureOpener([this](const QString& path, const QString& caption) { opened << path + " | " + caption; });
    ASSERT_TRUE(QDir().mkpath(store()));
    ASSERT_TRUE(QDir().mkpath(platform::programPath("national")));
  }
  void TearDown() override {
    SetPictureOpener({});
    SetFrame(nullptr);
    gSettings = nullptr;
    gRequestTimeout = 60;
    platform::setModelessMessageHandler({});
    qunsetenv("GALECREST_PRIMARY_SERVER");
  }
  QString store() const { return env.root() + "/emwin graphics"; }
  GraphicOutcome Show(const QString& name, const QString& caption = "Radar") {
    return Await(ShowGraphicProduct(name, caption), 60000);
  }
  QByteArray National(const QString& name) const { return readFile(NationalPicturePath(name)); }

  testing_support::ScopedProgramEnv env;
  platform::Registry registry{env.registryPath()};
  CRegSettings settings{"Galecrest", &registry};
  ProductServer server;
  CaptionFrame frame;
  QStringList messages, titles, opened;
};

const QString kNoVersion = "There is no version of this product available on your hard drive.";
const QString kCorrupted = "This graphic is corrupted, unable to display.";

TEST_F(GraphicProductTest, TheStoreIsReadWithoutAskingTheServer) {
  // With the receiver as source, the store copy is shown; the server holds a different picture
  // under the same name and is never asked for it.
  OptionsForTests().dataSource = DataSource::EmwinReceiver;
  ASSERT_TRUE(writeFile(store() + "/RADALLUS.GIF", Gif()));
  server.AddPicture("RADALLUS.GIF", Drawn("PNG", Qt::red));

  EXPECT_EQ(Show("RADALLUS.GIF", "US Radar Cloud Tops"), GraphicOutcome::Shown);
  EXPECT_EQ(opened, QStringList({store() + "/RADALLUS.GIF | US Radar Cloud Tops"}));
  EXPECT_EQ(Options().emwinGraphicsDir, store() + "/") << "the setting gains its slash";
  EXPECT_TRUE(server.Requests().isEmpty()) << server.Requests().join(" ").toStdString();
  EXPECT_FALSE(QFile::exists(NationalPicturePath("RADALLUS.GIF")));

  // The store's names are matched whatever their case.
  opened.clear();
  // A lower-case name opens the upper-case file, with the default caption "Radar".
  EXPECT_EQ(Show("radallus.gif"), GraphicOutcome::Shown);
  EXPECT_EQ(opened, QStringList({store() + "/RADALLUS.GIF | Radar"}));
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(GraphicProductTest, AMissingStorePictureIsFetchedOnlyWithTheInternetTick) {
  OptionsForTests().dataSource = DataSource::EmwinNetwork;
  server.AddPicture("MODDY1US.GIF", Gif());

  // With EMWINInternet off, a picture missing from the store only gives the no-version message,
  // with no request made.
  settings.SaveSetting("Settings", "EMWINInternet", "False");
  EXPECT_EQ(Show("MODDY1US.GIF"), GraphicOutcome::NoVersion);
  EXPECT_EQ(messages, QStringList({kNoVersion}));
  EXPECT_EQ(titles, QStringList({"Galecrest Error"}));
  EXPECT_TRUE(server.Requests().isEmpty());
  EXPECT_TRUE(opened.isEmpty());

  messages.clear();
  settings.SaveSetting("Settings", "EMWINInternet", "True");
  EXPECT_EQ(Show("MODDY1US.GIF", "Day 1"), GraphicOutcome::Shown);
  // Turned on, the picture is fetched from /weather/<name>, written to national/ and opened from
  // there.
  EXPECT_EQ(server.Requests(), QStringList({"/weather/MODDY1US.GIF"}));
  EXPECT_EQ(National("MODDY1US.GIF"), Gif());
  EXPECT_EQ(opened, QStringList({NationalPicturePath("MODDY1US.GIF") + " | Day 1"}));
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(GraphicProductTest, TheServerReplacesTheOlderCopyWhateverTheFormat) {
  const QByteArray jpeg = Drawn("JPEG", Qt::blue), png = Drawn("PNG", Qt::green);
  // An older GIF sits under the .JPG name; the server's JPEG replaces it, then a PNG served under
  // the same name replaces the JPEG.
  ASSERT_TRUE(writeFile(NationalPicturePath("G16CIRUS.JPG"), Gif()));
  server.AddPicture("G16CIRUS.JPG", jpeg);
  EXPECT_EQ(Show("G16CIRUS.JPG"), GraphicOutcome::Shown);
  EXPECT_EQ(National("G16CIRUS.JPG"), jpeg);
  // The content decides the format, not the name.
  server.AddPicture("G16CIRUS.JPG", png);
  EXPECT_EQ(Show("G16CIRUS.JPG"), GraphicOutcome::Shown);
  EXPECT_EQ(National("G16CIRUS.JPG"), png);
  EXPECT_EQ(opened.size(), 2);
  EXPECT_EQ(server.Requests(), QStringList({"/weather/G16CIRUS.JPG", "/weather/G16CIRUS.JPG"}));
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(GraphicProductTest, AFailedDownloadLeavesTheCopyInNationalAsItWas) {
  // Lowered to 1 so the held request in the time-out row gives up within the test.
  gRequestTimeout = 1;
  const struct {
    const char* what;
    std::function<void()> arrange;
    GraphicOutcome outcome;
    const char* message;  // or nullptr: the status text instead
  } cases[] = {
      {"404", [&] { server.SetFault("/weather/MODDY1US.GIF", ProductServer::NotFound{}); }, GraphicOutcome::Corrupted,
       "corrupted"},
      {"error page", [&] { server.SetFault("/weather/MODDY1US.GIF", ProductServer::ErrorPage{}); },
       GraphicOutcome::Corrupted, "corrupted"},
      {"bytes that are no picture",
       [&] {
         // A 200 reply whose body begins like a GIF but holds no picture still counts as
         // corrupted.
         server.Script("/weather/MODDY1US.GIF", {{200, "image/gif", "GIF89a but nothing after"}});
       },
       GraphicOutcome::Corrupted, "corrupted"},
      {"time-out", [&] { server.SetFault("/weather/MODDY1US.GIF", ProductServer::Hold{}); }, GraphicOutcome::TimedOut,
       nullptr},
  };
  const QByteArray older = Drawn("PNG", Qt::yellow);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from the same older copy and a good picture on the server; arrange then sets
    // the fault that makes the row fail.
    ASSERT_TRUE(writeFile(NationalPicturePath("MODDY1US.GIF"), older));
    server.AddPicture("MODDY1US.GIF", Gif());
    messages.clear();
    frame.statuses.clear();
    frame.captionsRestored = 0;
    opened.clear();
    c.arrange();
    EXPECT_EQ(Show("MODDY1US.GIF"), c.outcome);
    EXPECT_EQ(National("MODDY1US.GIF"), older);
    EXPECT_EQ(QDir(platform::programPath("national")).entryList(QDir::Files), QStringList({"MODDY1US.GIF"}))
        << "no scratch file left behind";
    EXPECT_TRUE(opened.isEmpty());
    if (c.message) {
      EXPECT_EQ(messages, QStringList({kCorrupted}));
      EXPECT_TRUE(frame.statuses.isEmpty());
    } else {
      EXPECT_TRUE(messages.isEmpty());
      EXPECT_EQ(frame.statuses, QStringList({"Request for image timed out. Please wait and try again later"}));
      EXPECT_EQ(frame.captionsRestored, 1);
      // Lets the held request finish, so the next row starts with nothing pending.
      server.Release("/weather/MODDY1US.GIF");
    }
    server.ClearFault("/weather/MODDY1US.GIF");
  }
}

TEST_F(GraphicProductTest, ABusyTransferIsLoggedAndNothingShown) {
  server.AddDocument("TORDMXIA", "TORNADO WARNING\r\n$$\r\n");
  server.SetFault("/weather/TORDMXIA.TXT", ProductServer::Hold{});
  server.AddPicture("MODDY1US.GIF", Gif());
  // A text download on the same transfer is held open by the server, so the transfer is still busy
  // when the picture is requested.
  auto text = DownloadText(ProgramLibraryTransfer(), server.PrimaryUrl() + "TORDMXIA.TXT");
  ASSERT_TRUE(testing_support::WaitUntil([&] { return server.Held() == 1; }));

  // The picture request fails at once: it is only logged and never reaches the server.
  EXPECT_EQ(Show("MODDY1US.GIF"), GraphicOutcome::Failed);
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_TRUE(opened.isEmpty());
  const QString log = QString::fromLatin1(readFile(LogFilePath()));
  EXPECT_TRUE(log.contains("EMWINGraphics")) << log.toStdString();
  EXPECT_TRUE(log.contains("Still executing last request")) << log.toStdString();
  EXPECT_EQ(server.RequestCount("/weather/MODDY1US.GIF"), 0);

  server.Release("/weather/TORDMXIA.TXT");
  // Once released, the held text download completes and succeeds.
  EXPECT_TRUE(Await(std::move(text)).ok());
}

TEST_F(GraphicProductTest, NamesThatAreNoPictureNamesGoNowhere) {
  OptionsForTests().dataSource = DataSource::EmwinReceiver;
  settings.SaveSetting("Settings", "EMWINInternet", "True");
  // A real file one folder above the store, so "../secret.gif" would find it if the name were not
  // refused.
  ASSERT_TRUE(writeFile(env.root() + "/secret.gif", Gif()));
  // The rows refuse path parts, blanks, line breaks, query text, escapes, an empty name, other
  // extensions or none, and nine characters before the dot.
  const char* refused[] = {"../secret.gif", "RADALLUS.GIF/..", "RADAL US.GIF",  "RADALLUS9.GIF",
                           "RADALLUS.BMP",  "RADALLUS",        "%2e%2e.GIF",    "",
                           "A.GIF?x=1",     "RADALLUS.GIF\n",  "\nRADALLUS.GIF"};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    messages.clear();
    EXPECT_EQ(Show(name), GraphicOutcome::NoVersion);
    EXPECT_EQ(messages, QStringList({kNoVersion}));
  }
  // Not one refused name reached the server, even with EMWINInternet on.
  EXPECT_TRUE(server.Requests().isEmpty()) << server.Requests().join(" ").toStdString();
  EXPECT_TRUE(opened.isEmpty());

  // Any letter case passes, as do the PNG and JPG extensions and a single-character base name.
  for (const char* name : {"radallus.gif", "X.Png", "G16CIRUS.JPG"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(CheckedPictureName(name).has_value());
  }
}

}  // namespace
