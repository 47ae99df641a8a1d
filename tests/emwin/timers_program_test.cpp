// The automatic checks of the real program, its timers paced twenty times
// faster (galecrest_paced), as a user meets them: the data source switched
// back and forth in "Display/Server Options...", the receiver's fall-back
// to the Internet servers during a signal loss and its return, and a
// tropical run that waits on a server dripping its bundle.
// In every source the warning checks keep coming at the source's interval,
// and in an EMWIN source the national and tropical runs come by
// themselves.  A check or run in an EMWIN source reads its products from
// the store folder, which the test watches (inotify): each read of the
// user's tornado warnings is a check, each read of the national or
// tropical product a run.  A check on the Internet servers asks the test's
// product server for its clock first.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>
#include <QDir>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "make_packet.h"
#include "support/driven_program.h"
#include "support/product_server.h"
#include "support/pty_pair.h"
#include "support/test_env.h"
#include "support/wait.h"

using testing_support::DrivenProgram;
using testing_support::kProgramDeadlineMs;
using testing_support::ProductServer;
using testing_support::readFile;
using testing_support::WaitUntil;
using testing_support::writeFile;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPace = 20;
// The program's intervals at that pace.
constexpr auto kEmwinCheck = 15000ms / kPace;
constexpr auto kEmwinCycles = 50000ms / kPace;
constexpr auto kInternetCheck = 60000ms / kPace;

// What the checks and runs read: the user's tornado warnings (office Des
// Moines), the national row 1 and the tropical row 10 products.
const QString kCheckRead = "TORDMXIA.TXT";
const QString kNationalRead = "SELWNSUS.TXT";
const QString kTropicalRead = "HAPT31US.TXT";

// The opens of the files of a folder, by name, as they come.
class OpenWatch {
 public:
  explicit OpenWatch(const QString& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0 || inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN) < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { Read(); });
  }
  ~OpenWatch() {
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
  }
  bool Watching() const { return notifier_ != nullptr; }
  // The opens of the name from a moment on.
  std::vector<Clock::time_point> Since(const QString& name, Clock::time_point from) {
    Read();
    std::vector<Clock::time_point> since;
    for (Clock::time_point at : opens_[name])
      if (at >= from) since.push_back(at);
    return since;
  }
  int CountSince(const QString& name, Clock::time_point from) { return int(Since(name, from).size()); }

 private:
  void Read() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) return;
      const Clock::time_point now = Clock::now();
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && !(event->mask & IN_ISDIR)) opens_[QFile::decodeName(event->name)].push_back(now);
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
  }
  int fd_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::map<QString, std::vector<Clock::time_point>> opens_;
};

// The longest wait for a read from a moment on, the time since the last
// one counted.
Clock::duration LongestGap(const std::vector<Clock::time_point>& reads, Clock::time_point from) {
  Clock::duration longest{};
  Clock::time_point before = from;
  for (Clock::time_point at : reads) {
    longest = std::max(longest, at - before);
    before = at;
  }
  return std::max(longest, Clock::now() - before);
}

long long Ms(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

class TimersProgram : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testing_support::ServeDesMoinesTornado(server)); }

  // The program, its user watching Marshall County, Iowa (office Des
  // Moines); unless settings say otherwise, warning checks every minute,
  // national and tropical products every minute on the Internet servers
  // (the national pictures only once an hour), no check at start-up.
  std::unique_ptr<DrivenProgram> Program(std::vector<std::pair<QString, QString>> settings, int pace = kPace) {
    for (const auto& [name, value] :
         std::vector<std::pair<QString, QString>>{{"Time", "1"}, {"SPCTIME", "60"}, {"TPCTIME", "1"}, {"Startup", "0"}})
      if (std::none_of(settings.begin(), settings.end(), [&name](const auto& given) { return given.first == name; }))
        settings.emplace_back(name, value);
    auto program = std::make_unique<DrivenProgram>(server.Url(), settings, QStringLiteral("galecrest_paced"));
    EXPECT_TRUE(testing_support::WatchMarshallCounty(program->Home()));
    QProcessEnvironment environment = program->program.processEnvironment();
    environment.insert("GALECREST_TEST_PACE", QString::number(pace));
    environment.insert("GALECREST_SPC_WEB_SITE", server.Url());
    program->program.setProcessEnvironment(environment);
    return program;
  }

  static void Start(DrivenProgram& program) {
    program.program.start();
    ASSERT_TRUE(program.program.waitForStarted(kProgramDeadlineMs)) << "the program did not start";
    ASSERT_TRUE(program.WaitToAnnounce("Galecrest is running")) << program.Said().toStdString();
  }

  // From a moment on, the checks keep coming at the EMWIN source's
  // interval (none waited for longer than ten of its intervals, as a busy
  // machine may make it), and the national and tropical runs come by
  // themselves, each as many times as asked.
  void EmwinChecksAndRunsKeepComing(OpenWatch& store, Clock::time_point from, const char* what, int runs = 2) {
    SCOPED_TRACE(what);
    const bool came = WaitUntil(
        [&] {
          return store.CountSince(kCheckRead, from) >= 3 * runs && store.CountSince(kNationalRead, from) >= runs &&
                 store.CountSince(kTropicalRead, from) >= runs;
        },
        kProgramDeadlineMs);
    ASSERT_TRUE(came) << store.CountSince(kCheckRead, from) << " checks, " << store.CountSince(kNationalRead, from)
                      << " national and " << store.CountSince(kTropicalRead, from) << " tropical runs in "
                      << Ms(Clock::now() - from) << " ms";
    EXPECT_LE(Ms(LongestGap(store.Since(kCheckRead, from), from)), Ms(10 * kEmwinCheck));
    EXPECT_LE(Ms(LongestGap(store.Since(kTropicalRead, from), from)), Ms(10 * kEmwinCycles));
  }

  // From a moment on, checks come on the Internet servers at their
  // interval: count of them, none waited for longer than ten intervals.
  void InternetChecksKeepComing(int count, const char* what) {
    SCOPED_TRACE(what);
    const int before = server.RequestCount(ProductServer::kClockPath);
    Clock::time_point last = Clock::now();
    Clock::duration longest{};
    for (int seen = before; seen < before + count;) {
      ASSERT_TRUE(WaitUntil([&] { return server.RequestCount(ProductServer::kClockPath) > seen; }, kProgramDeadlineMs))
          << "no check on the Internet servers after " << seen - before;
      seen = server.RequestCount(ProductServer::kClockPath);
      longest = std::max(longest, Clock::now() - last);
      last = Clock::now();
    }
    EXPECT_LE(Ms(longest), Ms(10 * kInternetCheck));
  }

  ProductServer server;
};

// The settings window's road: "EMWIN Internet/LAN Connection" until a check
// has read the store, "Internet Servers (Default)" until a check has asked
// the server, then "EMWIN Standalone" (its question answered Cancel) and
// the LAN source again.  After each switch the checks keep coming from the
// store, and the national and tropical runs by themselves.
TEST_F(TimersProgram, ChecksKeepComingAcrossTheSettingsWindowsDataSources) {
  QTemporaryDir store;
  ASSERT_TRUE(store.isValid());
  ASSERT_TRUE(
      QFile::copy(QStringLiteral(GALECREST_WARNING_FIXTURES "/TORDMX_201807192054.txt"), store.filePath(kCheckRead)));
  ASSERT_TRUE(
      QFile::copy(QStringLiteral(GALECREST_NATIONAL_FIXTURES "/SEL9_202205012048.txt"), store.filePath(kNationalRead)));
  ASSERT_TRUE(QFile::copy(QStringLiteral(GALECREST_NATIONAL_FIXTURES "/TCPAT1_202010120245.txt"),
                          store.filePath(kTropicalRead)));
  OpenWatch reads(store.path());
  ASSERT_TRUE(reads.Watching());
  auto program =
      Program({{"Server", "0"}, {"EMWINTextDir", store.path() + "/"}, {"EMWINGraphicsDir", store.path() + "/"}});
  ASSERT_NO_FATAL_FAILURE(Start(*program));

  // The data source chosen; the box it brings, once it shows, answered.
  qsizetype boxesBefore = 0;
  const auto choose = [&](const QByteArray& source) {
    boxesBefore = program->Said().count("message shown: ");
    ASSERT_EQ(program->Drive("source " + source), "click driver: choosing " + source) << program->Said().toStdString();
  };
  const auto answer = [&](const QByteArray& question, const QByteArray& button) {
    ASSERT_TRUE(WaitUntil([&] { return program->Said().count("message shown: ") > boxesBefore; }, kProgramDeadlineMs))
        << program->Said().toStdString();
    const QByteArray said = program->Said();
    const QByteArray shown = said.mid(said.lastIndexOf("message shown: "));
    ASSERT_TRUE(shown.left(shown.indexOf('\n')).contains(question)) << said.toStdString();
    ASSERT_EQ(program->Drive(button.isEmpty() ? "answer" : "answer " + button),
              button.isEmpty() ? "click driver: answered the message" : "click driver: answered " + button);
    ASSERT_EQ(program->Drive("boxes"), "click driver: 0 message boxes open");
  };

  const QByteArray kLanQuestion = "Please provide the incoming EMWIN data directories";
  Clock::time_point from = Clock::now();
  ASSERT_NO_FATAL_FAILURE(choose("EMWIN Internet/LAN Connection"));
  ASSERT_NO_FATAL_FAILURE(answer(kLanQuestion, ""));
  ASSERT_TRUE(WaitUntil([&] { return reads.CountSince(kCheckRead, from) >= 1; }, kProgramDeadlineMs))
      << "no check read the store";

  ASSERT_NO_FATAL_FAILURE(choose("Internet Servers (Default)"));
  ASSERT_NO_FATAL_FAILURE(InternetChecksKeepComing(1, "Internet Servers (Default)"));

  from = Clock::now();
  ASSERT_NO_FATAL_FAILURE(choose("EMWIN Standalone"));
  ASSERT_NO_FATAL_FAILURE(answer("You have chosen to use the Galecrest EMWIN Ingestor", "Cancel"));
  ASSERT_NO_FATAL_FAILURE(EmwinChecksAndRunsKeepComing(reads, from, "EMWIN Standalone"));

  from = Clock::now();
  ASSERT_NO_FATAL_FAILURE(choose("EMWIN Internet/LAN Connection"));
  ASSERT_NO_FATAL_FAILURE(answer(kLanQuestion, ""));
  ASSERT_NO_FATAL_FAILURE(EmwinChecksAndRunsKeepComing(reads, from, "EMWIN Internet/LAN Connection again"));

  program->program.terminate();
  ASSERT_TRUE(program->program.waitForFinished(kProgramDeadlineMs));
  EXPECT_EQ(program->program.exitCode(), 0);
}

// Internet servers, a check every five minutes, the timers at their own
// pace, and the check at start-up waiting on a server that holds the
// office's bundle: the user switches "Display/Server Options..." to "EMWIN
// Internet/LAN Connection" and back.  The switch cancels the check's
// download, which is no failure: nothing of it is logged or said, and the
// check begins again at once from the EMWIN store, long before the main
// timer's first tick in that source would bring one.
TEST_F(TimersProgram, ACheckThatASourceSwitchCancelsBeginsAgainFromTheNewSource) {
  constexpr auto emwinCheck = 15000ms;  // the main timer's interval in an EMWIN source, at its own pace
  QTemporaryDir store;
  ASSERT_TRUE(store.isValid());
  ASSERT_TRUE(
      QFile::copy(QStringLiteral(GALECREST_WARNING_FIXTURES "/TORDMX_201807192054.txt"), store.filePath(kCheckRead)));
  OpenWatch reads(store.path());
  ASSERT_TRUE(reads.Watching());
  const QString bundle = "/weather/KDMX.zip";
  server.SetFault(bundle, ProductServer::Hold{});
  auto program = Program({{"Server", "0"},
                          {"Time", "5"},
                          {"Startup", "1"},
                          {"EMWINTextDir", store.path() + "/"},
                          {"EMWINGraphicsDir", store.path() + "/"}},
                         1);
  ASSERT_NO_FATAL_FAILURE(Start(*program));
  ASSERT_TRUE(WaitUntil([&] { return server.Held() == 1; }, kProgramDeadlineMs))
      << "the check at start-up waits on no bundle";
  const int checksAsked = server.RequestCount(ProductServer::kClockPath);

  // "EMWIN Internet/LAN Connection": the check says nothing of the cancel
  // and reads the store at once (well within a third of the main timer's
  // interval in that source, the first tick of which would read it too).
  const Clock::time_point switched = Clock::now();
  const qsizetype boxesBefore = program->Said().count("message shown: ");
  ASSERT_EQ(program->Drive("source EMWIN Internet/LAN Connection"),
            "click driver: choosing EMWIN Internet/LAN Connection");
  ASSERT_TRUE(WaitUntil([&] { return program->Said().count("message shown: ") > boxesBefore; }, kProgramDeadlineMs))
      << program->Said().toStdString();
  std::optional<QByteArray> status = program->Drive("status");
  ASSERT_TRUE(status);
  EXPECT_FALSE(status->contains("Warning check")) << status->toStdString();
  ASSERT_TRUE(WaitUntil([&] { return reads.CountSince(kCheckRead, switched) >= 1; }, kProgramDeadlineMs))
      << "no check read the store";
  EXPECT_LT(Ms(reads.Since(kCheckRead, switched).front() - switched), Ms(emwinCheck / 3))
      << "the store was read only at the main timer's tick";
  ASSERT_EQ(program->Drive("answer"), "click driver: answered the message");

  // And back to "Internet Servers (Default)".
  ASSERT_EQ(program->Drive("source Internet Servers (Default)"), "click driver: choosing Internet Servers (Default)");
  ASSERT_EQ(program->Drive("boxes"), "click driver: 0 message boxes open");
  status = program->Drive("status");
  ASSERT_TRUE(status);
  EXPECT_FALSE(status->contains("Warning check")) << status->toStdString();
  EXPECT_FALSE(status->contains("cancelled")) << status->toStdString();
  EXPECT_FALSE(status->endsWith("Last Updated: ")) << "the check from the store succeeded: " << status->toStdString();
  EXPECT_EQ(server.RequestCount(ProductServer::kClockPath), checksAsked) << "no other check began";
  EXPECT_EQ(server.RequestCount(bundle), 1);

  server.ClearFault(bundle);
  server.Release(bundle);
  program->program.terminate();
  ASSERT_TRUE(program->program.waitForFinished(kProgramDeadlineMs));
  EXPECT_EQ(program->program.exitCode(), 0);
  const QByteArray log = program->Log();
  EXPECT_FALSE(log.contains("cancelled")) << log.toStdString();
  EXPECT_FALSE(log.contains("GetWARN")) << log.toStdString();
}

// A receiver on a serial port, as EMWIN Standalone with "Use Internet Feed
// During Signal Loss": it stores the products the test sends; it falls
// silent for two minutes, and the program moves to the Internet servers,
// whose checks keep coming; data flows again, and it comes back to the
// receiver's store, whose checks and national and tropical runs keep
// coming.
TEST_F(TimersProgram, ChecksKeepComingThroughTheReceiversFallBackAndReturn) {
  testing_support::PtyPair pty;
  ASSERT_TRUE(pty.Started()) << "socat made no terminals";
  QTemporaryDir stores;
  const QString text = stores.path() + "/Text", graphics = stores.path() + "/Graphics";
  ASSERT_TRUE(QDir().mkpath(text) && QDir().mkpath(graphics));
  OpenWatch reads(text);
  ASSERT_TRUE(reads.Watching());
  auto program = Program({{"Server", "1"},
                          {"EMWINAuto", "1"},
                          {"EMWINPort", pty.ProgramEnd()},
                          {"EMWINInternetSwitchover", "1"},
                          {"EMWINTextDir", text + "/"},
                          {"EMWINGraphicsDir", graphics + "/"}});

  // The receiver: at each of its turns while it has signal, a short
  // product twice, and the three products until they are stored (the
  // program takes the stream from its first sync on).
  QByteArray products;
  const struct {
    QString name;
    QString file;
  } sent[] = {{kCheckRead, GALECREST_WARNING_FIXTURES "/TORDMX_201807192054.txt"},
              {kNationalRead, GALECREST_NATIONAL_FIXTURES "/SEL9_202205012048.txt"},
              {kTropicalRead, GALECREST_NATIONAL_FIXTURES "/TCPAT1_202010120245.txt"}};
  for (const auto& product : sent) {
    const QByteArray bytes = readFile(product.file);
    const int parts = int((bytes.size() + 1023) / 1024);
    for (int part = 1; part <= parts; ++part)
      products +=
          MakePacket(product.name.toLatin1(), part, parts, "12/16/2026 8:00:00 PM", bytes.mid((part - 1) * 1024, 1024));
  }
  const auto stored = [&] {
    return std::all_of(std::begin(sent), std::end(sent),
                       [&](const auto& product) { return QFileInfo::exists(text + "/" + product.name); });
  };
  const QByteArray signal = MakePacket("CARRIERX.TXT", 1, 1, "12/16/2026 8:00:00 PM", "signal\r\n").repeated(2);
  QTimer receiver;
  receiver.setInterval(200);
  QObject::connect(&receiver, &QTimer::timeout, &receiver,
                   [&] { pty.Write(stored() ? signal : products + signal, [] { return 4096; }); });

  ASSERT_NO_FATAL_FAILURE(Start(*program));
  receiver.start();
  ASSERT_TRUE(WaitUntil(stored, kProgramDeadlineMs))
      << "the receiver's products were not stored: " << QDir(text).entryList().join(' ').toStdString() << "\n"
      << program->Log().toStdString();
  ASSERT_NO_FATAL_FAILURE(EmwinChecksAndRunsKeepComing(reads, Clock::now(), "the receiver with signal", 1));

  // Silence: after two minutes of it the checks go to the Internet servers.
  receiver.stop();
  ASSERT_NO_FATAL_FAILURE(InternetChecksKeepComing(2, "the signal lost"));

  // Data again: the receiver's store.
  receiver.start();
  ASSERT_NO_FATAL_FAILURE(EmwinChecksAndRunsKeepComing(reads, Clock::now(), "the signal back", 1));

  receiver.stop();
  program->program.terminate();
  ASSERT_TRUE(program->program.waitForFinished(kProgramDeadlineMs));
  EXPECT_EQ(program->program.exitCode(), 0);
}

// Internet servers, "Check for new tropical products every" 1 minute, and a
// server that drips the tropical bundle (KTPC.zip), a byte at a time, as a
// slow hurricane-center server may when landfall brings tornado warnings;
// the timers paced forty times (a check every 1.5 s).  While the tropical
// run waits on it the warning checks keep coming at their interval; the
// server hangs up in the end (the run's own deadline, five minutes, is not
// paced), the run ends with its time-out text, the next one starts and
// waits on the drip in its turn, and the checks still come.
TEST_F(TimersProgram, ChecksKeepComingWhileATropicalRunWaitsOnADrippingServer) {
  constexpr int pace = 40;
  constexpr auto check = 60000ms / pace;
  constexpr int checks = 4;  // to count during each wait
  const QString bundle = "/weather/KTPC.zip";
  server.AddProduct(ProductServer::kTropicalGroup, "HAPT31US",
                    readFile(QStringLiteral(GALECREST_NATIONAL_FIXTURES "/TCPAT1_202010120245.txt")));
  server.SetFault(bundle, ProductServer::Drip{250});
  // When each check asked for the server's clock (its first request).
  std::vector<Clock::time_point> asked;
  server.SetLog([&](const QString& line) {
    if (line.contains(ProductServer::kClockPath)) asked.push_back(Clock::now());
  });
  const auto since = [&](Clock::time_point from) {
    return int(std::count_if(asked.begin(), asked.end(), [from](Clock::time_point at) { return at >= from; }));
  };
  const auto longestGap = [&](Clock::time_point from) {
    std::vector<Clock::time_point> after;
    std::copy_if(asked.begin(), asked.end(), std::back_inserter(after),
                 [from](Clock::time_point at) { return at >= from; });
    return Ms(LongestGap(after, from));
  };
  auto program = Program({{"Server", "0"}}, pace);
  ASSERT_NO_FATAL_FAILURE(Start(*program));

  // The first tropical run waits on the drip.
  ASSERT_TRUE(WaitUntil([&] { return server.RequestCount(bundle) == 1; }, kProgramDeadlineMs))
      << "no tropical run began";
  const Clock::time_point waiting = Clock::now();
  EXPECT_TRUE(WaitUntil([&] { return since(waiting) >= checks; }, kProgramDeadlineMs))
      << since(waiting) << " checks in " << Ms(Clock::now() - waiting) << " ms while the tropical run waited";
  EXPECT_LE(longestGap(waiting), Ms(10 * check)) << "while the tropical run waited";
  EXPECT_EQ(server.RequestCount(bundle), 1) << "the run waited all along";

  // The server hangs up: the run fails, and the next one waits in its turn.
  server.Cut(bundle);
  ASSERT_TRUE(WaitUntil([&] { return server.RequestCount(bundle) == 2; }, kProgramDeadlineMs))
      << "no tropical run after the failure";
  const std::optional<QByteArray> status = program->Drive("status");
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->contains("Tropical products: Request timed out. The server may be down."))
      << status->toStdString();
  const Clock::time_point failed = Clock::now();
  EXPECT_TRUE(WaitUntil([&] { return since(failed) >= checks; }, kProgramDeadlineMs))
      << since(failed) << " checks in " << Ms(Clock::now() - failed) << " ms after the tropical run failed";
  EXPECT_LE(longestGap(waiting), Ms(10 * check)) << "from the first wait on";

  server.SetLog({});
  program->program.terminate();
  ASSERT_TRUE(program->program.waitForFinished(kProgramDeadlineMs));
  EXPECT_EQ(program->program.exitCode(), 0);
}

}  // namespace
