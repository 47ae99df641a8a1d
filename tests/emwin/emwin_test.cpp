// The EMWIN packet reader and product store over a real EMWIN capture
// turned into the serial packet form, fed in random chunks as a port
// delivers them, and over packets made here to show each rule.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <csignal>
#include <deque>
#include <memory>

#include "emwin/packet_reader.h"
#include "platform/clock.h"
#include "platform/program_folder.h"
#include "serial_capture.h"
#include "shell/log.h"
#include "shell/program_settings.h"
#include "shell/program_state.h"
#include "store_stream.h"
#include "support/in_place.h"
#include "support/product_server.h"
#include "support/test_env.h"
#include "support/wait.h"

using testing_support::readFile;

namespace {

// A status line about one packet: "<what> <name>  Part <part> of <total>".
QString PacketLine(const QString& what, const QString& name, int part = 1, int total = 1) {
  return QStringLiteral("%1 %2  Part %3 of %4").arg(what, name).arg(part).arg(total);
}

constexpr int kPacket = 1116;

struct Header {
  QString name, date;
  int part = 0, total = 0;
  QByteArray block;
};
Header Parse(const QByteArray& packet) {
  Header h;
  const QByteArray head = packet.mid(6, 80);
  h.name =
      QString::fromLatin1(head.mid(head.indexOf("/PF") + 3, head.indexOf("/PN") - head.indexOf("/PF") - 3)).trimmed();
  h.part = head.mid(head.indexOf("/PN") + 3, head.indexOf("/PT") - head.indexOf("/PN") - 3).trimmed().toInt();
  h.total = head.mid(head.indexOf("/PT") + 3, head.indexOf("/CS") - head.indexOf("/PT") - 3).trimmed().toInt();
  h.date =
      QString::fromLatin1(head.mid(head.indexOf("/FD") + 3, head.indexOf("\r\n") - head.indexOf("/FD") - 3)).trimmed();
  h.block = packet.mid(86, 1024);
  return h;
}

// A port that holds what the test puts into it.
class FakePort : public PacketPort {
 public:
  int BytesWaiting() const override { return int(bytes.size()); }
  QByteArray ReadAll() override {
    QByteArray all = bytes;
    bytes.clear();
    return all;
  }
  bool IsOpen() const override { return true; }
  QByteArray bytes;
};

class RecordingView : public ReaderView {
 public:
  void UpdateStatus(double, const QString& text) override {
    if (!text.isEmpty() && (statuses.isEmpty() || statuses.last() != text)) statuses << text;
  }
  void ProductStored(const QString& name) override { stored.prepend(name); }
  int RecentCount() const override { return int(stored.size()); }
  void RemoveRecentAt(int index) override { stored.removeAt(index); }
  QStringList statuses, stored;
};

class EmwinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setClock(&clock);
    OptionsForTests().emwinTextDir = platform::programPath("EMWINIngest/Text/");
    OptionsForTests().emwinGraphicsDir = platform::programPath("EMWINIngest/Graphics/");
    QDir().mkpath(Options().emwinTextDir);
    QDir().mkpath(Options().emwinGraphicsDir);
    OptionsForTests().emwinVersions = 1;
  }
  void TearDown() override { platform::setClock(nullptr); }
  // Feeds the stream in random chunks, a receive event after each; the
  // first chunk is the first packet, which a hunting reader reads and drops.
  void Feed(PacketReader& reader, const QByteArray& stream, quint32 seed) {
    QRandomGenerator random(seed);
    port.bytes += stream.left(kPacket);
    reader.OnReceive(port, true);
    qsizetype at = kPacket;
    while (at < stream.size()) {
      const int chunk = int(random.bounded(80, 4000));
      port.bytes += stream.mid(at, chunk);
      at += chunk;
      reader.OnReceive(port, true);
    }
  }
  void Batch(PacketReader& reader, const QList<QByteArray>& packets) {
    QByteArray stream;
    for (const QByteArray& p : packets) stream += p;
    reader.ProcessBatch(stream);
  }

  testing_support::ScopedProgramEnv env;
  platform::ManualClock clock{QDateTime(QDate(2026, 3, 3), QTime(15, 30), Qt::UTC), QTimeZone::utc()};
  FakePort port;
  RecordingView view;
};

TEST_F(EmwinTest, TheCaptureIsStoredAsItsOwnPacketsAssembleIt) {
  const QList<QByteArray> packets = SerialPackets();
  ASSERT_EQ(packets.size(), 500);
  // The test's own reassembly: each transmission that gets all its parts
  // 1 .. total, in stream order (a later one replaces an earlier one).
  QMap<QString, QMap<int, QByteArray>> parts;
  QMap<QString, QByteArray> expected;
  for (const QByteArray& p : packets) {
    const Header h = Parse(p);
    const QString key = h.name + "|" + h.date;
    if (parts[key].contains(h.part)) continue;
    parts[key][h.part] = h.block;
    if (parts[key].size() != h.total) continue;
    QByteArray file;
    for (int i = 1; i <= h.total; ++i) file += parts[key].value(i);
    const QString name = h.name.toUpper();
    if (name.contains(".TXT")) file.replace('\0', QByteArray());
    expected[name] = file;
  }
  ASSERT_TRUE(expected.contains("SAHOURLY.TXT"));
  ASSERT_FALSE(expected.contains("G10CIRUS.ZIP"));

  // A spare packet for the hunt at Start, one for the tail at the end.
  const QByteArray spare = MakePacket("SPARE001.TXT", 1, 1, "03/03/2026 03:00:00 PM", "spare");
  QByteArray stream = spare;
  for (const QByteArray& p : packets) stream += p;
  stream += spare + spare + spare;
  PacketReader reader(&view);
  reader.Start();
  Feed(reader, stream, 20261214);

  for (auto it = expected.begin(); it != expected.end(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    // A text product that an archive of the capture also holds is the archive's member now.
    if (it.key().endsWith(".TXT") && expected.contains(QString(it.key()).replace(".TXT", ".ZIP"))) continue;
    const bool text = it.key().contains(".TXT") || it.key().contains(".ZIS") || it.key().contains(".ZAP");
    const QString path = (text ? Options().emwinTextDir : Options().emwinGraphicsDir) + it.key();
    EXPECT_EQ(readFile(path), it.value());
  }
  EXPECT_FALSE(QFile::exists(Options().emwinGraphicsDir + "G10CIRUS.ZIP"));
  // The compressed text products are unpacked where text is read.
  EXPECT_TRUE(QFile::exists(Options().emwinTextDir + "TAFALLUS.TXT"))
      << QDir(Options().emwinTextDir).entryList().join(" ").toStdString();
  EXPECT_TRUE(view.statuses.contains(PacketLine("Ignoring Duplicate", "SAHOURLY.TXT")))
      << view.statuses.join("\n").toStdString();
  EXPECT_EQ(reader.BadBlocks(), 1) << "the first batch's piece joins an empty tail";
  EXPECT_GE(reader.TotalBlocks(), 501) << "every packet of the capture and the first piece";
  EXPECT_EQ(readFile(ProductStore::TrackFolder() + "SAHOURLY.TXT").left(1), "Y");
  EXPECT_TRUE(readFile(ProductStore::TrackFolder() + "G10CIRUS.ZIP").startsWith("N"));

  // Twice over: the statistics line at the 1000th packet.
  Feed(reader, stream, 7);
  const QByteArray statistics = readFile(PacketReader::StatisticsFile());
  EXPECT_TRUE(PacketReader::StatisticsFile().endsWith("03032026log.txt"));
  EXPECT_TRUE(statistics.startsWith("03:30 PM --- Number of Blocks: 1000  Number Bad: ")) << statistics.constData();
  EXPECT_TRUE(statistics.endsWith("%\r\n"));
}

// Links at the names the store and the reader write (the product's part
// map, its staged file and the staged copy of its older version, the day's
// statistics file), to a file of the user's, symbolic or hard, or a
// symbolic link to nothing: the user's file stays as it was, and the
// product is stored and counted all the same.
TEST_F(EmwinTest, LinksAtTheStoresNamesAreNeverWrittenThrough) {
  using testing_support::LinkInPlace;
  OptionsForTests().emwinVersions = 2;
  const QByteArray blocks[] = {QByteArray("FXUS61 KBOX 031518\r\r\nAFDBOX\r\r\n").leftJustified(1024, 'a'),
                               QByteArray("last block\r\r\n$$\r\r\n")};
  const QString staging = Options().emwinTextDir + ".new/";
  const QString stored = Options().emwinTextDir + "AFDBOXUS.TXT";
  PacketReader reader(&view);
  int n = 0;
  auto send = [&](bool statistics) {
    ++n;
    const QByteArray date = "03/03/2026 03:" + QByteArray::number(10 + n) + ":17 PM";
    QList<QByteArray> packets{MakePacket("LEAD" + QByteArray::number(n) + "000.TXT", 1, 1, date, "lead")};
    for (int part = 1; part <= 2; ++part) packets << MakePacket("AFDBOXUS.TXT", part, 2, date, blocks[part - 1]);
    for (int i = 0; statistics && i < 1000; ++i)
      packets << MakePacket("FILL" + QByteArray::number(i % 10) + "000.TXT", 1, 1, date, "fill");
    packets << MakePacket("TAIL" + QByteArray::number(n) + "000.TXT", 1, 1, date, "tail");
    Batch(reader, packets);
  };
  send(false);  // the staging folder swept, the product stored once
  ASSERT_EQ(readFile(stored), blocks[0] + blocks[1]);
  for (const QString& name : {ProductStore::TrackFolder() + "AFDBOXUS.TXT", staging + "AFDBOXUS.TXT",
                              staging + "version", PacketReader::StatisticsFile()}) {
    for (const LinkInPlace::Kind kind : LinkInPlace::kAll) {
      SCOPED_TRACE(name.toStdString() + ", " + LinkInPlace::Name(kind));
      QFile::remove(stored);
      QFile::remove(PacketReader::StatisticsFile());
      ASSERT_TRUE(testing_support::writeFile(stored, "the version before\r\n"));
      LinkInPlace there(name, kind);
      ASSERT_TRUE(there.made());
      view.statuses.clear();
      send(name == PacketReader::StatisticsFile());
      EXPECT_TRUE(there.UsersFileUnchanged());
      EXPECT_EQ(readFile(stored), blocks[0] + blocks[1]);
      EXPECT_EQ(readFile(Options().emwinTextDir + "1_AFDBOXUS.TXT"), "the version before\r\n");
      EXPECT_TRUE(view.statuses.contains("Successfully Stored: AFDBOXUS.TXT"))
          << view.statuses.join("\n").toStdString();
      EXPECT_TRUE(readFile(ProductStore::TrackFolder() + "AFDBOXUS.TXT").startsWith("Y"));
      if (name == PacketReader::StatisticsFile()) {
        // Its history carried over into a file of its own.
        EXPECT_TRUE(there.ReplacedByOwnFile());
        const QByteArray history =
            kind == LinkInPlace::DanglingLink ? QByteArray() : QByteArray(LinkInPlace::kUsersBytes);
        EXPECT_TRUE(readFile(name).startsWith(history + "03:30 PM --- Number of Blocks: 1000"))
            << readFile(name).constData();
      }
    }
  }
}

// What is no file at the day's statistics file (a named pipe, a folder):
// left as it is, never waited on, and said once in the log, however many
// periods of 1000 packets pass.
TEST_F(EmwinTest, AStatisticsFileThatIsNoFileIsSaidOnce) {
  using testing_support::InPlaceOfFile;
  for (const bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "a folder" : "a named pipe");
    clock.advanceSecs(24 * 3600);  // a day's file of its own
    const QString file = PacketReader::StatisticsFile();
    QFile::remove(platform::programPath("galecrest.log"));
    std::unique_ptr<InPlaceOfFile> pipe;
    if (folder) {
      ASSERT_TRUE(QDir().mkpath(file));
    } else {
      pipe = std::make_unique<InPlaceOfFile>(file, InPlaceOfFile::NamedPipe);
      ASSERT_TRUE(pipe->made());
    }
    PacketReader reader(&view);
    for (int period = 0; period < 2; ++period) {
      QList<QByteArray> packets;
      for (int i = 0; i <= 1000; ++i)
        packets << MakePacket("FILL" + QByteArray::number(i % 10) + "000.TXT", 1, 1, "03/03/2026 03:10:17 PM", "fill");
      Batch(reader, packets);
    }
    const QByteArray log = readFile(platform::programPath("galecrest.log"));
    EXPECT_EQ(log.count("The EMWIN block statistics are not kept: cannot write " + file.toUtf8() + ": not a file"), 1)
        << log.toStdString();
    if (pipe) {
      EXPECT_FALSE(pipe->WaitedOn());
      EXPECT_TRUE(pipe->Intact());
    } else {
      EXPECT_TRUE(QFileInfo(file).isDir());
    }
    pipe.reset();
    QFile::remove(file);
    QDir(file).removeRecursively();
  }
}

// A transmission repeated by the broadcast, with the same date, after its
// first sending lost a part: the product is stored whole or not at all.
TEST_F(EmwinTest, ARepeatedTransmissionIsStoredWhole) {
  const QByteArray date = "03/03/2026 03:18:17 PM";
  const QByteArray blocks[] = {
      QByteArray("FXUS61 KBOX 031518\r\r\nAFDBOX\r\r\n").leftJustified(1024, 'a'),
      QByteArray(1024, 'b'),
      QByteArray("last block\r\r\n$$\r\r\n"),
  };
  const QByteArray whole = blocks[0] + blocks[1] + blocks[2];
  // A part of the sequence: its number, and whether it reaches the store
  // corrupted (a flipped byte fails its checksum).
  struct Sent {
    int part;
    bool corrupted = false;
  };
  const struct {
    const char* what;
    QList<Sent> sent;
    bool stored;
  } cases[] = {
      {"the last part lost, then the transmission again", {{1}, {2}, {3, true}, {1}, {2}, {3}}, true},
      {"the first part twice", {{1}, {1}, {2}, {3}}, true},
      {"the last part lost, then the repeat from the second", {{1}, {2}, {3, true}, {2}, {3}}, true},
      {"the middle part lost, then the transmission again", {{1}, {2, true}, {3}, {1}, {2}, {3}}, true},
      {"the repeat loses its first part", {{1}, {2}, {3, true}, {1, true}, {2}, {3}}, true},
      {"the repeat loses its second part", {{1}, {2}, {3, true}, {1}, {2, true}, {3}}, false},
      {"the second part twice", {{1}, {2}, {2}, {3}}, true},
  };
  PacketReader reader(&view);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray name = "REPEAT0" + QByteArray::number(++n) + ".TXT";
    QList<QByteArray> packets{MakePacket("LEAD" + QByteArray::number(n) + "000.TXT", 1, 1, date, "lead")};
    for (const Sent& s : c.sent) {
      QByteArray packet = MakePacket(name, s.part, 3, date, blocks[s.part - 1]);
      if (s.corrupted) packet[300] = char(packet[300] ^ 0x5a);
      packets << packet;
    }
    packets << MakePacket("TAIL" + QByteArray::number(n) + "000.TXT", 1, 1, date, "tail");
    view.statuses.clear();
    view.stored.clear();
    Batch(reader, packets);
    const QString path = Options().emwinTextDir + QString::fromLatin1(name);
    if (c.stored) {
      EXPECT_EQ(readFile(path), whole);
      EXPECT_EQ(view.stored.count(QString::fromLatin1(name)), 1);
      EXPECT_TRUE(view.statuses.contains("Successfully Stored: " + QString::fromLatin1(name)))
          << view.statuses.join("\n").toStdString();
    } else {
      EXPECT_FALSE(QFile::exists(path));
      EXPECT_FALSE(view.stored.contains(QString::fromLatin1(name)));
    }
  }
  // A repeat after the product is stored leaves it as it is, even with other bytes.
  view.statuses.clear();
  Batch(reader, {MakePacket("LEAD9000.TXT", 1, 1, date, "lead"), MakePacket("REPEAT01.TXT", 1, 3, date, "other"),
                 MakePacket("REPEAT01.TXT", 2, 3, date, "other"), MakePacket("REPEAT01.TXT", 3, 3, date, "other"),
                 MakePacket("TAIL9000.TXT", 1, 1, date, "tail")});
  EXPECT_EQ(readFile(Options().emwinTextDir + "REPEAT01.TXT"), whole);
  EXPECT_TRUE(view.statuses.contains(PacketLine("Ignoring Duplicate", "REPEAT01.TXT", 3, 3)));
}

TEST_F(EmwinTest, EachRuleAndEachMend) {
  PacketReader reader(&view);
  const QByteArray date = "03/03/2026 03:17:36 PM";
  // A name that would leave the store.
  Batch(reader, {MakePacket("X.TXT", 1, 1, date, "x"), MakePacket("../../EVIL.TXT", 1, 1, date, "evil")});
  EXPECT_EQ(view.statuses.last(), "Bad Filename in data block");
  EXPECT_FALSE(QFile::exists(platform::programPath("EVIL.TXT")));

  // One flipped byte costs its own packet only.
  view.statuses.clear();
  QList<QByteArray> five;
  for (int i = 1; i <= 5; ++i)
    five << MakePacket(QByteArray("FIVE000") + QByteArray::number(i) + ".TXT", 1, 1, date,
                       "text " + QByteArray::number(i));
  five[2][200] = char(five[2][200] ^ 0x5a);
  const double bad = reader.BadBlocks();
  Batch(reader, QList<QByteArray>{MakePacket("LEAD0001.TXT", 1, 1, date, "lead")} + five +
                    QList<QByteArray>{MakePacket("TAIL0001.TXT", 1, 1, date, "t")});
  EXPECT_EQ(reader.BadBlocks() - bad, 2) << "the empty first piece and the flipped packet";
  for (int i : {1, 2, 4, 5}) EXPECT_TRUE(QFile::exists(Options().emwinTextDir + QString("FIVE000%1.TXT").arg(i))) << i;
  EXPECT_FALSE(QFile::exists(Options().emwinTextDir + "FIVE0003.TXT"));
  EXPECT_TRUE(view.statuses.contains(PacketLine("Bad Checksum in", "FIVE0003.TXT")));

  // Dates compared whole: a date inside another is a new transmission.
  ProductStore& store = reader.Store();
  store.FileStore("first", "DATE0001.TXT", "N11/1/2024 1:00:00 AM", 1, 1, Options().emwinTextDir);
  store.FileStore("second", "DATE0001.TXT", "1/1/2024 1:00:00 AM", 1, 1, Options().emwinTextDir);
  EXPECT_EQ(readFile(Options().emwinTextDir + "DATE0001.TXT"), "second");

  // Parts outside 1 .. total are bad packets.
  const double before = reader.BadBlocks();
  Batch(reader, {MakePacket("LEAD0002.TXT", 1, 1, date, "x"), MakePacket("PART0000.TXT", 0, 2, date, "a"),
                 MakePacket("PART0001.TXT", 3, 2, date, "b"), MakePacket("TAIL0002.TXT", 1, 1, date, "t")});
  // Piece 1 completes the previous batch's last packet; the two bad parts count.
  EXPECT_EQ(reader.BadBlocks() - before, 2) << view.statuses.join("\n").toStdString();

  // Parts 1, 3, 2, 3, 4 of 4: each once, in order.
  for (int part : {1, 3, 2, 3, 4})
    store.FileStore(QByteArray(1024, char('0' + part)), "ORDER001.TXT", "1/2/2024 2:00:00 AM", part, 4,
                    Options().emwinTextDir);
  EXPECT_EQ(readFile(Options().emwinTextDir + "ORDER001.TXT"),
            QByteArray(1024, '1') + QByteArray(1024, '2') + QByteArray(1024, '3') + QByteArray(1024, '4'));
  // The second of three parts lost: incomplete.
  for (int part : {1, 3}) store.FileStore("x", "LOST0001.TXT", "1/2/2024 2:00:00 AM", part, 3, Options().emwinTextDir);
  EXPECT_EQ(view.statuses.last(), "Deleting Incomplete File: LOST0001.TXT");
  EXPECT_FALSE(QFile::exists(Options().emwinTextDir + "LOST0001.TXT"));

  // Three versions.
  OptionsForTests().emwinVersions = 3;
  for (int i = 1; i <= 4; ++i)
    store.FileStore("version " + QByteArray::number(i), "VERS0001.TXT", QString("1/%1/2024 2:00:00 AM").arg(i), 1, 1,
                    Options().emwinTextDir);
  EXPECT_EQ(readFile(Options().emwinTextDir + "VERS0001.TXT"), "version 4");
  EXPECT_EQ(readFile(Options().emwinTextDir + "1_VERS0001.TXT"), "version 3");
  EXPECT_EQ(readFile(Options().emwinTextDir + "2_VERS0001.TXT"), "version 2");
  EXPECT_FALSE(QFile::exists(Options().emwinTextDir + "3_VERS0001.TXT"));

  // The rejection messages.
  const struct {
    QByteArray packet;
    QString message;
  } rejected[] = {
      {MakePacket("LOWSUM01.TXT", 1, 1, date, QByteArray("\x01\x02", 2)),
       PacketLine("Bad Checksum in", "LOWSUM01.TXT")},
      {MakePacket("ABCGPHX", 1, 1, date, "g"), "Bad Filename in ABCGPHX.GPH"},
      {MakePacket("UNKNOWN1.EXE", 1, 1, date, "u"), "Bad Filename in UNKNOWN1.EXE"},
      {MakePacket("WRONGCS1.TXT", 1, 1, date, "w", 12345), PacketLine("Bad Checksum in", "WRONGCS1.TXT")},
  };
  for (const auto& r : rejected) {
    SCOPED_TRACE(r.message.toStdString());
    view.statuses.clear();
    Batch(reader, {MakePacket("LEAD0003.TXT", 1, 1, date, "x"), r.packet, MakePacket("TAIL0003.TXT", 1, 1, date, "t")});
    EXPECT_TRUE(view.statuses.contains(r.message)) << view.statuses.join("\n").toStdString();
  }
  // An eight-letter name with GPH is a 12-character ".GPH" name and is taken.
  view.statuses.clear();
  Batch(reader, {MakePacket("LEAD0004.TXT", 1, 1, date, "x"), MakePacket("ABCDEGPH", 1, 1, date, "g"),
                 MakePacket("TAIL0004.TXT", 1, 1, date, "t")});
  EXPECT_TRUE(QFile::exists(Options().emwinGraphicsDir + "ABCDEGPH.GPH"));
}

// The broadcast sends a text product as a zip of its text now and then
// (the capture's SAHOURLY.TXT: packet 67, and packets 343 and 344 in two
// parts): the text is stored, never the zip; a zip without the product's
// text is refused and the stored text kept.
TEST_F(EmwinTest, ATextProductSentAsAZipIsStoredAsItsText) {
  const QList<QByteArray> packets = SerialPackets();
  ASSERT_EQ(packets.size(), 500);
  ASSERT_TRUE(Parse(packets[67]).block.startsWith("PK\x03\x04"));
  ASSERT_EQ(Parse(packets[344]).name, "SAHOURLY.TXT");
  const QByteArray spare = MakePacket("SPARE001.TXT", 1, 1, "03/03/2026 03:00:00 PM", "spare");
  const struct {
    int from, to;        // the capture's packets sent
    QByteArray heading;  // the text stored then
    qsizetype size;
  } steps[] = {
      {0, 67, "SAUS70 KWBC 031512\r\r\nMETAR\r\r\n", 1073},
      {68, 345, "SAUS70 KWBC 031518 RRG\r\r\nMETAR\r\r\n", 3691},
  };
  PacketReader reader(&view);
  reader.Start();
  const QString path = Options().emwinTextDir + "SAHOURLY.TXT";
  for (const auto& step : steps) {
    SCOPED_TRACE(step.to);
    view.statuses.clear();
    QByteArray stream = spare;
    for (int i = step.from; i <= step.to; ++i) stream += packets[i];
    stream += spare + spare + spare;
    Feed(reader, stream, quint32(step.to));
    const QByteArray text = readFile(path);
    EXPECT_TRUE(text.startsWith(step.heading)) << text.left(40).toStdString();
    EXPECT_FALSE(text.contains('\0'));
    EXPECT_EQ(text.size(), step.size) << "the zip's text whole";
    EXPECT_TRUE(view.statuses.contains("Successfully Stored: SAHOURLY.TXT")) << view.statuses.join("\n").toStdString();
  }
  // Packet 345 is the same sending in text: a duplicate.
  EXPECT_TRUE(view.statuses.contains(PacketLine("Ignoring Duplicate", "SAHOURLY.TXT")));

  const QByteArray stored = readFile(path);
  const struct {
    const char* what;
    QByteArray zip;
    const char* member;  // placed as the members of a compressed product are
  } refused[] = {
      {"a zip of another product", testing_support::ProductServer::ZipOf("OTHER001.TXT", "other text\r\n"),
       "OTHER001.TXT"},
      {"a broken zip", testing_support::ProductServer::ZipOf("SAHOURLY.TXT", "SAUS70 KWBC 031600\r\r\n").left(40),
       nullptr},
  };
  int n = 0;
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    view.stored.clear();
    const QByteArray date = "03/03/2026 04:0" + QByteArray::number(++n) + ":00 PM";
    Batch(reader, {MakePacket("LEAD0005.TXT", 1, 1, date, "lead"), MakePacket("SAHOURLY.TXT", 1, 1, date, r.zip),
                   MakePacket("TAIL0005.TXT", 1, 1, date, "tail")});
    EXPECT_TRUE(readFile(path) == stored) << "the stored text kept";
    EXPECT_FALSE(view.stored.contains("SAHOURLY.TXT"));
    if (r.member) {
      EXPECT_EQ(readFile(Options().emwinTextDir + r.member), "other text\r\n");
    }
  }
  EXPECT_TRUE(readFile(LogFilePath()).contains("SAHOURLY.TXT"));
}

// The ingest killed (kill -9) at moments of a stream of products being
// stored: every product it reported stored is on the disk whole, as
// reported or newer, and every file of the store is whole.  What the kill
// left in the staging folder goes when the next store starts.
TEST_F(EmwinTest, AKillWhileStoringLosesNoProductReportedStored) {
  const QString leftover = Options().emwinTextDir + ".new/LEFTOVER.TXT";
  for (int run = 1; run <= 6; ++run) {
    SCOPED_TRACE(run);
    QProcess probe;
    probe.start(testing_support::binDir() + "/emwin_store_probe", {QString::number(run)});
    ASSERT_TRUE(probe.waitForStarted(testing_support::kProgramDeadlineMs));
    // Killed after more reports each run, so at other moments of the stream.
    const int reports = 1 + (run - 1) * 47;
    QByteArray out;
    const bool reported = testing_support::WaitUntil(
        [&] {
          out += probe.readAllStandardOutput();
          return out.count('\n') >= reports || probe.state() == QProcess::NotRunning;
        },
        testing_support::kProgramDeadlineMs);
    ::kill(pid_t(probe.processId()), SIGKILL);
    probe.waitForFinished(testing_support::kProgramDeadlineMs);
    ASSERT_TRUE(reported);
    ASSERT_EQ(probe.exitStatus(), QProcess::CrashExit) << "the probe ended before it was killed";
    out += probe.readAllStandardOutput();
    out.truncate(out.lastIndexOf('\n') + 1);

    QMap<QString, int> latest;  // product -> the last round reported stored
    for (const QByteArray& line : out.split('\n')) {
      const QList<QByteArray> words = line.split(' ');
      if (words.size() != 3) continue;
      ASSERT_EQ(words[1].toInt(), run) << line.toStdString();
      latest[QString::fromLatin1(words[0])] = std::max(latest.value(QString::fromLatin1(words[0])), words[2].toInt());
    }
    ASSERT_GE(int(latest.size()), std::min(reports, kStreamProducts));
    for (auto it = latest.cbegin(); it != latest.cend(); ++it) {
      const auto sending = StoredSending(readFile(Options().emwinTextDir + it.key()));
      ASSERT_TRUE(sending.has_value()) << it.key().toStdString() << " is not whole";
      EXPECT_EQ(sending->run, run) << it.key().toStdString();
      EXPECT_GE(sending->round, it.value()) << it.key().toStdString();
    }
    for (const QString& file : QDir(Options().emwinTextDir).entryList(QDir::Files))
      EXPECT_TRUE(StoredSending(readFile(Options().emwinTextDir + file)).has_value())
          << file.toStdString() << " is not whole";
    // The run's store started on the staging folder as the last kill left
    // it, with one more file there.
    if (run > 1) {
      EXPECT_FALSE(QFile::exists(leftover)) << "the last run's leftover is still there";
    }
    ASSERT_TRUE(testing_support::writeFile(leftover, "SXUS70 KWBC cut"));
  }
  PacketReader reader(&view);
  reader.Store().FileStore("one more", "MORE0001.TXT", "1/2/2024 2:00:00 AM", 1, 1, Options().emwinTextDir);
  EXPECT_EQ(readFile(Options().emwinTextDir + "MORE0001.TXT"), "one more");
  EXPECT_EQ(QDir(Options().emwinTextDir + ".new").entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A store on a full disk says so in its log, never that a zipped text is a
// zip without its text; the stored copy stays, and a repeat once there is
// room again is stored.  What a kill left staged goes when a store starts.
TEST_F(EmwinTest, AFullDiskIsSaidAsSuch) {
  testing_support::SmallDisk disk(Options().emwinTextDir, 256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small disk";
  const QString text = Options().emwinTextDir, staging = text + ".new/";
  QDir().mkpath(staging);
  for (const char* left : {"SAHOURLY.TXT", "SAHOURLY.TXT.zip", "version", "OTHER001.TXT.n1"})
    ASSERT_TRUE(testing_support::writeFile(staging + left, "cut"));

  PacketReader reader(&view);
  ProductStore& store = reader.Store();
  store.FileStore("the old text\r\n", "SAHOURLY.TXT", "3/3/2026 3:00:00 PM", 1, 1, text);
  ASSERT_EQ(readFile(text + "SAHOURLY.TXT"), "the old text\r\n");
  EXPECT_EQ(QDir(staging).entryList(QDir::Files | QDir::Hidden), QStringList()) << "swept at the store's start";

  disk.Fill();
  const QByteArray own = "SAUS70 KWBC 031600\r\nMETAR KOKC 031552Z\r\n";
  const QByteArray zip = testing_support::ProductServer::ZipOf("SAHOURLY.TXT", own);
  ASSERT_LE(zip.size(), 1024);
  view.stored.clear();
  store.FileStore(zip, "SAHOURLY.TXT", "3/3/2026 4:00:00 PM", 1, 1, text);
  store.FileStore("plain text\r\n", "PLAIN001.TXT", "3/3/2026 4:00:00 PM", 1, 1, text);
  const QString log = QString::fromLatin1(readFile(LogFilePath()));
  EXPECT_TRUE(log.contains("The product cannot be stored: disk full\r\nFilename: SAHOURLY.TXT")) << log.toStdString();
  EXPECT_TRUE(log.contains("The product cannot be stored: disk full\r\nFilename: PLAIN001.TXT")) << log.toStdString();
  EXPECT_FALSE(log.contains("zip without its text")) << log.toStdString();
  EXPECT_EQ(readFile(text + "SAHOURLY.TXT"), "the old text\r\n");
  EXPECT_TRUE(view.stored.isEmpty()) << view.stored.join(", ").toStdString();

  disk.Free();
  store.FileStore(zip, "SAHOURLY.TXT", "3/3/2026 4:00:00 PM", 1, 1, text);
  EXPECT_EQ(readFile(text + "SAHOURLY.TXT"), own) << "the repeat is stored";
  EXPECT_EQ(QDir(staging).entryList(QDir::Files | QDir::Hidden), QStringList());
}

}  // namespace
