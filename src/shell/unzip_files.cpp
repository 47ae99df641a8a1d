/*
 * Opens a zip archive with libzip and lists, tests, prints or extracts its members.
 * CGUnzipFiles::Unzip checks its numeric options, takes a snapshot of every option and runs one
 * Extraction; run picks the mode, opens the archive and hands each member to processMember, which
 * makes the checks that need no data before opening the member (and asking for a password), then
 * reads it through pump into a sink that writes, buffers or discards. Tally folds the members'
 * outcomes into one unzip_result code. Every text shown goes through printText into one shared
 * message, which GetLastMessage reads back.
 */
#include "unzip_files.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "shell/log.h"

namespace {

// Handed to the password callback together with the member's name.
const QString kPasswordPrompt = QStringLiteral("Please Enter The Password!");
const QString kLogTag = QStringLiteral("VBUnzip");

// ---------------------------------------------------------------------------
// What the extraction "printed".  One text for the whole program, started
// afresh by every extraction.

QMutex gMessageMutex;
// Guarded by gMessageMutex; cleared at the start of each Unzip call and read by GetLastMessage,
// possibly from another thread.
QString gLastMessage;

void resetMessage() {
  QMutexLocker lock(&gMessageMutex);
  gLastMessage.clear();
}

// Everything the extractor shows goes through here.  A text that starts
// with a line feed stands for a line break and is stored as CR LF.
void printText(QString text) {
  // The whole text is replaced, not only its first character: note() puts its line feed at the
  // end, so only a text that is nothing but a line break takes this road.
  if (text.startsWith(QLatin1Char('\n'))) text = QStringLiteral("\r\n");
  QMutexLocker lock(&gMessageMutex);
  gLastMessage += text;
}

void logProblem(int number, const QString& description) {
  LogEvent(kLogTag, number, QStringLiteral("CodeModule:: VBUnzip -- ") + description);
}

QString errnoText(int err) {
  // Both codes count as a full disk here, matching the DiskFull outcome chosen for the same codes
  // elsewhere in this file.
  if (err == ENOSPC || err == EDQUOT) return QStringLiteral("disk full");
  return QString::fromLocal8Bit(std::strerror(err));
}

QString zipErrorText(int zipError) {
  zip_error_t error;
  // The error is built from the code alone and released once its text has been copied into a
  // QString.
  zip_error_init_with_code(&error, zipError);
  const QString text = QString::fromUtf8(zip_error_strerror(&error));
  zip_error_fini(&error);
  return text;
}

// ---------------------------------------------------------------------------
// Small POSIX helpers working on byte paths.

std::string encodePath(const QString& p) { return QFile::encodeName(p).toStdString(); }
QString decodePath(const std::string& p) { return QFile::decodeName(QByteArray::fromStdString(p)); }

bool canonical(const std::string& path, std::string& out) {
  // realpath with a null buffer allocates the result; it resolves links and fails for a path that
  // does not exist, leaving errno for the caller.
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return false;
  out = real;
  std::free(real);
  return true;
}

bool isInside(const std::string& root, const std::string& path) {
  if (root == "/") return true;
  // A prefix only counts when it ends at a separator: root "/a/b" holds "/a/b" and "/a/b/c" but
  // not "/a/bc".
  return path == root ||
         (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

std::string joinPath(const std::string& dir, const std::string& name) {
  // Avoids a doubled slash when the folder is the file-system root: ("/", "x") gives "/x".
  return dir == "/" ? dir + name : dir + "/" + name;
}

// Number of folder levels `dir` lies below `root` (both canonical, dir inside root).
int depthBelow(const std::string& root, const std::string& dir) {
  if (dir == root) return 0;
  // Counts the separators after the root prefix: root "/x", dir "/x/a/b" gives 2; root "/", dir
  // "/a/b" starts at 1 for the slash the root already consumed and adds 1, also 2.
  int depth = root == "/" ? 1 : 0;
  for (size_t i = root.size(); i < dir.size(); ++i)
    if (dir[i] == '/') ++depth;
  return depth;
}

// Absolute paths, also in their backslash and drive-letter forms.
bool absoluteName(const QString& name) {
  // A drive letter and colon at the start ("C:") counts as absolute even on a system without
  // drives, as do leading slashes and backslashes.
  static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
  return name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) || drive.match(name).hasMatch();
}

bool writeAll(int fd, const char* data, size_t size) {
  // Loops over short writes and retries a write cut by a signal; on failure errno is left for the
  // caller, which reads it straight after.
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

// 64 random bits in hexadecimal name the temporary files, so two extractions into one folder
// seldom pick the same name.
QString tempSuffix() { return QString::number(QRandomGenerator::global()->generate64(), 16); }

// ---------------------------------------------------------------------------
// Result bookkeeping.

enum class Outcome {
  Done,           // extracted / tested / shown
  NotSelected,    // left alone by the overwrite and newer rules
  Refused,        // unsafe or unusable member: a warning
  NoPassword,     // encrypted member without a usable password
  Error,          // data or file-system failure
  BadArchive,     // inconsistent archive
  UnexpectedEnd,  // member data cut short
  DiskFull,       // stops the extraction
  TooLarge,       // size cap exceeded; stops the extraction
};

// Counts what the members ended in and turns it into the one result code of the whole run.
struct Tally {
  int done = 0;
  int passwordSkips = 0;
  bool warning = false;
  int worstError = 0;  // 0, or one of Error, BadArchive, UnexpectedEnd, DiskFull

  void add(Outcome o) {
    switch (o) {
      case Outcome::Done:
        ++done;
        break;
      case Outcome::NotSelected:
        break;
      case Outcome::Refused:
        warning = true;
        break;
      case Outcome::NoPassword:
        ++passwordSkips;
        break;
      case Outcome::Error:
      case Outcome::TooLarge:
        // Passing the size cap is reported to the caller as a plain error.
        raise(unzip_result::Error);
        break;
      case Outcome::BadArchive:
        raise(unzip_result::BadArchive);
        break;
      case Outcome::UnexpectedEnd:
        raise(unzip_result::UnexpectedEnd);
        break;
      case Outcome::DiskFull:
        raise(unzip_result::DiskFull);
        break;
    }
  }
  // The numerically larger unzip_result code wins, so the order of those codes decides which error
  // a mixed run reports.
  void raise(int code) { worstError = std::max(worstError, code); }

  int32_t result() const {
    if (worstError) return worstError;
    // Example: three encrypted members all skipped for their password and nothing else gives
    // BadPassword; if one plain member was extracted as well the result is Warning.
    if (passwordSkips > 0 && done == 0 && !warning) return unzip_result::BadPassword;
    if (warning || passwordSkips > 0) return unzip_result::Warning;
    return unzip_result::Ok;
  }
};

// ---------------------------------------------------------------------------
// One member's directory information.

struct Entry {
  zip_uint64_t index = 0;
  QString name;
  bool isDir = false;
  bool isLink = false;
  bool encrypted = false;
  uint16_t encryptionMethod = ZIP_EM_NONE;
  uint16_t compMethod = ZIP_CM_STORE;
  time_t mtime = 0;
  bool hasMtime = false;
  uint32_t unixMode = 0;
  bool hasUnixMode = false;
  zip_uint64_t size = 0;
  zip_uint64_t compSize = 0;
  uint32_t crc = 0;
};

// Unknown methods are shown as their number padded to three digits: 99 gives "Unk:099".
QString methodName(uint16_t method) {
  switch (method) {
    case ZIP_CM_STORE:
      return QStringLiteral("Stored");
    case ZIP_CM_DEFLATE:
      return QStringLiteral("Defl:N");
    case ZIP_CM_DEFLATE64:
      return QStringLiteral("Def64");
    case ZIP_CM_BZIP2:
      return QStringLiteral("BZip2");
    case ZIP_CM_LZMA:
      return QStringLiteral("LZMA");
    case ZIP_CM_XZ:
      return QStringLiteral("XZ");
    default:
      return QStringLiteral("Unk:%1").arg(method, 3, 10, QLatin1Char('0'));
  }
}

// Reasons a member name may not be used to write below the extract folder.
bool unsafeName(const QString& name) {
  if (absoluteName(name)) return true;
  static const QRegularExpression sep(QStringLiteral("[/\\\\]"));
  // Either slash separates components, so "a/../b" and "a\..\b" are refused while "a..b" and "..a"
  // pass.
  const QStringList parts = name.split(sep);
  for (const QString& p : parts)
    if (p == QLatin1String("..")) return true;
  return false;
}

// Unix line ends to CR LF, for members that look like text (no NUL byte in
// their first block).  A CR LF already present stays as it is.
class LineEndConverter {
 public:
  explicit LineEndConverter(bool on) : on_(on) {}
  // Returns the bytes to write for this block; `buffer` holds them when converted.
  std::pair<const char*, size_t> convert(const char* data, size_t size, std::string& buffer) {
    if (!on_) return {data, size};
    if (!decided_) {
      decided_ = true;
      text_ = std::memchr(data, 0, size) == nullptr;
    }
    if (!text_) return {data, size};
    buffer.clear();
    // Room for one extra byte in sixteen covers most text without regrowing; a block of nothing
    // but line feeds still grows the buffer twofold.
    buffer.reserve(size + size / 16 + 1);
    for (size_t i = 0; i < size; ++i) {
      const char c = data[i];
      if (c == '\n' && !prevCR_) buffer.push_back('\r');
      buffer.push_back(c);
      prevCR_ = c == '\r';
    }
    return {buffer.data(), buffer.size()};
  }

 private:
  bool on_;
  bool decided_ = false;
  bool text_ = false;
  bool prevCR_ = false;
};

struct ArchiveCloser {
  zip_t* za;
  ~ArchiveCloser() {
    // zip_discard closes the archive without writing anything back, which suits an archive opened
    // read-only; a null handle is allowed so the closer can be made before the open is checked.
    if (za) zip_discard(za);
  }
};

struct MemberCloser {
  zip_file_t* zf;
  ~MemberCloser() {
    // Closes the member at the end of each pass of processMember's loop, including the pass that
    // is retried.
    if (zf) zip_fclose(zf);
  }
};

// Where a folder creation ended.
struct DirResult {
  Outcome outcome = Outcome::Done;
  // Empty unless the outcome is Done; writes go under this resolved path, not under the path built
  // from names.
  std::string physical;  // canonical folder, when Done
  QString why;
};

// ---------------------------------------------------------------------------
// One extraction with a fixed set of options.

struct Options {
  // A snapshot taken for one Unzip call; every flag is true only when the member held exactly 1.
  bool extractOnlyNewer, spaceToUnderScore, promptOverwrite, writeToStdOut, testZip, extractNewer;
  bool displayComment, honorDirectories, overWriteFiles, convertCRtoCRLF, verbose;
  int messageLevel, extractList, privilege;
  QString zipFile, extractDir;
  int64_t maxTotalBytes;
};

class Extraction {
 public:
  // Keeps references to the options and the callback, which must outlive run; Unzip keeps both
  // alive for the whole call.
  Extraction(const Options& o, const CGUnzipFiles::PasswordPrompt& prompt) : o_(o), prompt_(prompt) {}

  int32_t run();

 private:
  enum class Mode { Extract, List, Test, StdOut };
  enum class ReadEnd { Ok, Crc, Data, Eof, TooLarge, SinkFailed };

  // Message level 1 or lower shows the progress lines; 0 or lower also shows the "Archive:" line
  // outside list mode.
  bool progress() const { return o_.messageLevel <= 1; }
  bool chatty() const { return o_.messageLevel <= 0; }
  void note(const QString& line) {
    if (progress()) printText(line + QLatin1Char('\n'));
  }

  Entry readEntry(zip_uint64_t index);
  void list();
  Outcome processMember(const Entry& e);
  Outcome openMember(const Entry& e, bool allowReuse, zip_file_t*& zf, bool& reused);
  Outcome memberOpenFailure(const Entry& e, int zipError);
  ReadEnd pump(zip_file_t* zf, bool capped, const std::function<bool(const char*, size_t)>& sink, int& zipError);
  Outcome readFailure(const Entry& e, ReadEnd end, int zipError, int sinkErrno);
  Outcome useData(const Entry& e, zip_file_t* zf);
  Outcome extractEntry(const Entry& e, zip_file_t* zf);
  Outcome writeFile(const Entry& e, zip_file_t* zf, const std::string& dir, const std::string& target,
                    const QString& shown);
  Outcome writeLink(const Entry& e, zip_file_t* zf, const std::string& dir, const std::string& target,
                    const QString& shown);
  DirResult ensureDirs(const QStringList& parts);
  Outcome refuse(const Entry& e, const QString& why);
  Outcome fail(Outcome o, const QString& description);
  bool selectExisting(const Entry& e, const std::string& target, bool& proceed, Outcome& problem);

  const Options& o_;
  const CGUnzipFiles::PasswordPrompt& prompt_;
  Mode mode_ = Mode::Extract;
  zip_t* za_ = nullptr;
  std::string root_;          // canonical extract folder
  int64_t written_ = 0;       // decompressed bytes written (or shown) so far
  bool declined_ = false;     // the user declined to give a password
  std::string goodPassword_;  // last password that opened a member
  bool haveGoodPassword_ = false;
  bool dataError_ = false;  // the last member read failed on its data (CRC, inflate)
};

Entry Extraction::readEntry(zip_uint64_t index) {
  Entry e;
  e.index = index;
  zip_stat_t st;
  zip_stat_init(&st);
  // Each field is copied only when libzip marks it valid, so an entry it cannot describe keeps its
  // defaults: no name, size 0, stored, not encrypted.
  if (zip_stat_index(za_, index, 0, &st) == 0) {
    if (st.valid & ZIP_STAT_NAME) e.name = QString::fromUtf8(st.name);
    if (st.valid & ZIP_STAT_SIZE) e.size = st.size;
    if (st.valid & ZIP_STAT_COMP_SIZE) e.compSize = st.comp_size;
    if (st.valid & ZIP_STAT_CRC) e.crc = st.crc;
    if (st.valid & ZIP_STAT_COMP_METHOD) e.compMethod = st.comp_method;
    if (st.valid & ZIP_STAT_MTIME) {
      e.mtime = st.mtime;
      e.hasMtime = true;
    }
    if (st.valid & ZIP_STAT_ENCRYPTION_METHOD) {
      e.encryptionMethod = st.encryption_method;
      e.encrypted = st.encryption_method != ZIP_EM_NONE;
    }
  }
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(za_, index, 0, &opsys, &attributes) == 0) {
    // Unix archivers keep the mode in the top 16 bits of the external attributes; a DOS archive
    // marks a folder with attribute bit 0x10.
    if (opsys == ZIP_OPSYS_UNIX && (attributes >> 16) != 0) {
      e.unixMode = attributes >> 16;
      e.hasUnixMode = true;
    } else if (opsys == ZIP_OPSYS_DOS && (attributes & 0x10)) {
      e.isDir = true;
    }
  }
  if (e.hasUnixMode) {
    e.isLink = S_ISLNK(e.unixMode);
    if (S_ISDIR(e.unixMode)) e.isDir = true;
  }
  // A trailing separator decides: the member is a folder, even if its mode says link.
  if (e.name.endsWith(QLatin1Char('/')) || e.name.endsWith(QLatin1Char('\\'))) {
    e.isDir = true;
    e.isLink = false;
  }
  return e;
}

Outcome Extraction::refuse(const Entry& e, const QString& why) {
  note(QStringLiteral("warning:  skipped \"%1\": %2").arg(e.name, why));
  // Refusals are logged with number 1 and only raise the warning flag in Tally, so the extraction
  // goes on with the next member.
  logProblem(1, QStringLiteral("refused member \"%1\" of %2: %3").arg(e.name, o_.zipFile, why));
  return Outcome::Refused;
}

Outcome Extraction::fail(Outcome o, const QString& description) {
  note(QStringLiteral("error:  ") + description);
  int number = unzip_result::Error;
  // A size-cap stop is logged under the plain error number.
  if (o == Outcome::DiskFull) number = unzip_result::DiskFull;
  logProblem(number, description);
  return o;
}

// ---------------------------------------------------------------------------
// Listing.

void Extraction::list() {
  // Listing reads only the directory information; no member is opened and no password is asked
  // for.
  const zip_int64_t count = zip_get_num_entries(za_, 0);
  QString out;
  uint64_t totalSize = 0, totalComp = 0;
  auto when = [](const Entry& e) {
    return e.hasMtime ? QDateTime::fromSecsSinceEpoch(e.mtime).toString(QStringLiteral("MM-dd-yyyy HH:mm"))
                      : QStringLiteral("                ");
  };
  auto ratio = [](uint64_t size, uint64_t comp) {
    // Shows the space saved: size 1000, compressed 250 gives " 75%"; an empty or grown member
    // shows "  0%".
    if (size == 0 || comp >= size) return QStringLiteral("  0%");
    return QStringLiteral("%1%").arg(int((size - comp) * 100 / size), 3);
  };
  if (o_.verbose) {
    out += QStringLiteral(
        " Length   Method    Size  Cmpr    Date    Time   CRC-32   Name\n"
        "--------  ------  ------- ---- ---------- ----- --------  ----\n");
  } else {
    out += QStringLiteral(
        "  Length      Date    Time    Name\n"
        "---------  ---------- -----   ----\n");
  }
  for (zip_int64_t i = 0; i < count; ++i) {
    const Entry e = readEntry(zip_uint64_t(i));
    totalSize += e.size;
    totalComp += e.compSize;
    if (o_.verbose) {
      out += QStringLiteral("%1  %2 %3 %4 %5 %6  %7\n")
                 .arg(e.size, 8)
                 .arg(methodName(e.compMethod), -6)
                 .arg(e.compSize, 8)
                 .arg(ratio(e.size, e.compSize))
                 .arg(when(e))
                 .arg(e.crc, 8, 16, QLatin1Char('0'))
                 .arg(e.name);
    } else {
      out += QStringLiteral("%1  %2   %3\n").arg(e.size, 9).arg(when(e)).arg(e.name);
    }
  }
  // The file count covers every entry, folders included.
  const QString files = count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
  if (o_.verbose) {
    out += QStringLiteral("--------          -------  ---                            -------\n");
    out += QStringLiteral("%1         %2 %3                            %4\n")
               .arg(totalSize, 8)
               .arg(totalComp, 8)
               .arg(ratio(totalSize, totalComp))
               .arg(files);
  } else {
    out += QStringLiteral("---------                     -------\n");
    out += QStringLiteral("%1                     %2\n").arg(totalSize, 9).arg(files);
  }
  printText(out);
}

// ---------------------------------------------------------------------------
// Opening members, passwords.

Outcome Extraction::memberOpenFailure(const Entry& e, int zipError) {
  switch (zipError) {
    case ZIP_ER_COMPNOTSUPP:
      return refuse(e, QStringLiteral("unsupported compression method %1").arg(e.compMethod));
    case ZIP_ER_ENCRNOTSUPP:
      return refuse(e, QStringLiteral("unsupported encryption method %1").arg(e.encryptionMethod));
    // A header libzip cannot make sense of means the archive itself is inconsistent, which Tally
    // ranks as BadArchive rather than a plain error.
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_INVAL:
      note(QStringLiteral("error:  bad header for \"%1\" (the archive is inconsistent)").arg(e.name));
      return Outcome::BadArchive;
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_EOF:
      note(QStringLiteral("error:  \"%1\" lies past the end of the archive").arg(e.name));
      return Outcome::UnexpectedEnd;
    default:
      note(QStringLiteral("error:  cannot read \"%1\": %2").arg(e.name, zipErrorText(zipError)));
      return Outcome::Error;
  }
}

Outcome Extraction::openMember(const Entry& e, bool allowReuse, zip_file_t*& zf, bool& reused) {
  zf = nullptr;
  reused = false;
  // Plain members open straight away; the archive's error is cleared so it does not carry over to
  // the next member.
  if (!e.encrypted) {
    zf = zip_fopen_index(za_, e.index, 0);
    if (zf) return Outcome::Done;
    const int err = zip_error_code_zip(zip_get_error(za_));
    zip_error_clear(za_);
    return memberOpenFailure(e, err);
  }
  if (!zip_encryption_method_supported(e.encryptionMethod, 0))
    return refuse(e, QStringLiteral("unsupported encryption method %1").arg(e.encryptionMethod));
  // Without a callback every encrypted member is skipped and logged as a password problem.
  if (!prompt_) {
    note(QStringLiteral("   skipping: %1  (encrypted, no password)").arg(e.name));
    logProblem(unzip_result::BadPassword,
               QStringLiteral("skipped encrypted member \"%1\" of %2: no password").arg(e.name, o_.zipFile));
    return Outcome::NoPassword;
  }
  // Once the user has declined, later encrypted members are skipped without asking again.
  if (declined_) {
    note(QStringLiteral("   skipping: %1  (encrypted, password declined)").arg(e.name));
    return Outcome::NoPassword;
  }
  auto tryPassword = [&](const std::string& pw, int& err) {
    zip_file_t* f = zip_fopen_index_encrypted(za_, e.index, 0, pw.c_str());
    err = f ? ZIP_ER_OK : zip_error_code_zip(zip_get_error(za_));
    zip_error_clear(za_);
    return f;
  };
  int err = ZIP_ER_OK;
  // The last password that worked is tried first, only on the first pass; any error but a wrong or
  // missing password is a real failure of the member, so no prompt follows.
  if (allowReuse && haveGoodPassword_) {
    zf = tryPassword(goodPassword_, err);
    if (zf) {
      reused = true;
      return Outcome::Done;
    }
    if (err != ZIP_ER_WRONGPASSWD && err != ZIP_ER_NOPASSWD) return memberOpenFailure(e, err);
  }
  const std::optional<QString> answer = prompt_(kPasswordPrompt, e.name);
  // An empty answer counts as declining, for this member and every later one.
  if (!answer || answer->isEmpty()) {
    declined_ = true;
    note(QStringLiteral("   skipping: %1  (encrypted, password declined)").arg(e.name));
    return Outcome::NoPassword;
  }
  const std::string pw = answer->toUtf8().toStdString();
  zf = tryPassword(pw, err);
  if (zf) {
    // Remembered for later members, so an archive under one password asks only once.
    goodPassword_ = pw;
    haveGoodPassword_ = true;
    return Outcome::Done;
  }
  if (err == ZIP_ER_WRONGPASSWD || err == ZIP_ER_NOPASSWD) {
    note(QStringLiteral("   skipping: %1  (incorrect password)").arg(e.name));
    logProblem(unzip_result::BadPassword,
               QStringLiteral("skipped encrypted member \"%1\" of %2: incorrect password").arg(e.name, o_.zipFile));
    return Outcome::NoPassword;
  }
  return memberOpenFailure(e, err);
}

// ---------------------------------------------------------------------------
// Reading member data.

Extraction::ReadEnd Extraction::pump(zip_file_t* zf, bool capped, const std::function<bool(const char*, size_t)>& sink,
                                     int& zipError) {
  // Members are read 64 KiB at a time, whatever their size.
  std::vector<char> buffer(size_t(1) << 16);
  for (;;) {
    const zip_int64_t n = zip_fread(zf, buffer.data(), buffer.size());
    if (n == 0) return ReadEnd::Ok;
    if (n < 0) {
      zipError = zip_error_code_zip(zip_file_get_error(zf));
      switch (zipError) {
        case ZIP_ER_CRC:
          return ReadEnd::Crc;
        case ZIP_ER_EOF:
        case ZIP_ER_READ:
        case ZIP_ER_SEEK:
          return ReadEnd::Eof;
        default:
          return ReadEnd::Data;
      }
    }
    if (capped) {
      // The cap is checked before a block is counted or written, and written_ adds up over the
      // whole run: with a cap of 100 and 90 bytes done, a 20-byte block stops the run and none of
      // it is written.
      if (n > o_.maxTotalBytes - written_) return ReadEnd::TooLarge;
      written_ += n;
    }
    if (!sink(buffer.data(), size_t(n))) return ReadEnd::SinkFailed;
  }
}

Outcome Extraction::readFailure(const Entry& e, ReadEnd end, int zipError, int sinkErrno) {
  // Only CRC and inflate failures set the flag; processMember reads it to tell a wrong remembered
  // password from other failures.
  dataError_ = end == ReadEnd::Crc || end == ReadEnd::Data;
  switch (end) {
    case ReadEnd::Ok:
      return Outcome::Done;
    case ReadEnd::Crc:
      note(QStringLiteral("error:  \"%1\": bad CRC").arg(e.name));
      return Outcome::Error;
    case ReadEnd::Data:
      note(QStringLiteral("error:  \"%1\": invalid compressed data (%2)").arg(e.name, zipErrorText(zipError)));
      return Outcome::Error;
    case ReadEnd::Eof:
      note(QStringLiteral("error:  \"%1\": unexpected end of the archive").arg(e.name));
      return Outcome::UnexpectedEnd;
    case ReadEnd::TooLarge:
      return fail(Outcome::TooLarge, QStringLiteral("%1 writes more than %2 bytes; stopped at \"%3\"")
                                         .arg(o_.zipFile)
                                         .arg(o_.maxTotalBytes)
                                         .arg(e.name));
    case ReadEnd::SinkFailed:
      if (sinkErrno == ENOSPC || sinkErrno == EDQUOT)
        return fail(Outcome::DiskFull, QStringLiteral("disk full while writing \"%1\" of %2").arg(e.name, o_.zipFile));
      return fail(Outcome::Error,
                  QStringLiteral("cannot write \"%1\" of %2: %3").arg(e.name, o_.zipFile, errnoText(sinkErrno)));
  }
  return Outcome::Error;
}

// ---------------------------------------------------------------------------
// Members.

Outcome Extraction::processMember(const Entry& e) {
  // Folders matter only when extracting; in the other modes they are passed over and count as
  // nothing.
  if (e.isDir) return mode_ == Mode::Extract ? extractEntry(e, nullptr) : Outcome::NotSelected;

  // Name and selection checks that need no data come first, so that a
  // member that will not be written does not ask for a password.
  if (mode_ == Mode::Extract) {
    // The same routine with no member data: refusals and rules that leave a member alone end here
    // before any password is asked.
    const Outcome early = extractEntry(e, nullptr);
    if (early != Outcome::Done) return early;
  }

  // A remembered password that happens to pass the quick check of the old
  // PKWARE scheme can still be wrong; then ask once before giving up.
  for (int attempt = 0; attempt < 2; ++attempt) {
    zip_file_t* zf = nullptr;
    bool reused = false;
    const Outcome opened = openMember(e, attempt == 0, zf, reused);
    if (opened != Outcome::Done) return opened;
    MemberCloser closer{zf};
    dataError_ = false;
    const Outcome o = useData(e, zf);
    // A data failure after a reused password gets one more pass with attempt 1, which skips the
    // remembered password and prompts; any other result stands.
    if (dataError_ && reused && attempt == 0) continue;
    return o;
  }
  return Outcome::Error;
}

Outcome Extraction::useData(const Entry& e, zip_file_t* zf) {
  int zipError = 0;
  switch (mode_) {
    case Mode::Test: {
      // Testing inflates as much as extracting does: the cap holds here too.
      const ReadEnd end = pump(
          zf, true, [](const char*, size_t) { return true; }, zipError);
      if (end == ReadEnd::Ok) {
        note(QStringLiteral("    testing: %1   OK").arg(e.name));
        return Outcome::Done;
      }
      return readFailure(e, end, zipError, 0);
    }
    case Mode::StdOut: {
      // The whole member is held in memory and printed once, as UTF-8, after it has been read
      // without error.
      QByteArray data;
      LineEndConverter converter(o_.convertCRtoCRLF);
      std::string scratch;
      const ReadEnd end = pump(
          zf, true,
          [&](const char* d, size_t n) {
            auto [p, len] = converter.convert(d, n, scratch);
            data.append(p, qsizetype(len));
            return true;
          },
          zipError);
      if (end != ReadEnd::Ok) return readFailure(e, end, zipError, 0);
      if (!data.isEmpty()) printText(QString::fromUtf8(data));
      return Outcome::Done;
    }
    case Mode::Extract:
    case Mode::List:
      // run returns after listing, so List never gets here; for Extract this is the second call of
      // extractEntry, which makes its checks again after the password prompt and then writes.
      return extractEntry(e, zf);
  }
  return Outcome::Error;
}

DirResult Extraction::ensureDirs(const QStringList& parts) {
  DirResult r;
  // Walks the name's folders one by one from the extract folder; with no parts the result is the
  // extract folder itself.
  std::string current = root_;
  for (const QString& part : parts) {
    const std::string next = joinPath(current, encodePath(part));
    struct stat st;
    bool present = ::lstat(next.c_str(), &st) == 0;
    if (!present) {
      if (errno != ENOENT) {
        r.outcome = Outcome::Error;
        r.why = QStringLiteral("cannot look at %1: %2").arg(decodePath(next), errnoText(errno));
        return r;
      }
      // Folders are made with mode 0777, which the process umask narrows.
      if (::mkdir(next.c_str(), 0777) == 0) {
        current = next;
        continue;
      }
      const int err = errno;
      // A folder that another process made between the look and the creation is accepted; the
      // second lstat fills st for the type checks that follow.
      if (err != EEXIST || ::lstat(next.c_str(), &st) != 0) {
        r.outcome = (err == ENOSPC || err == EDQUOT) ? Outcome::DiskFull : Outcome::Error;
        r.why = QStringLiteral("cannot create folder %1: %2").arg(decodePath(next), errnoText(err));
        return r;
      }
    }
    if (S_ISDIR(st.st_mode)) {
      current = next;
    } else if (S_ISLNK(st.st_mode)) {
      std::string real;
      struct stat target;
      // A link on the way is followed only when it resolves to an existing folder inside the
      // extract folder.
      if (!canonical(next, real) || ::stat(real.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) {
        r.outcome = Outcome::Error;
        r.why = QStringLiteral("%1 is a link that does not lead to a folder").arg(decodePath(next));
        return r;
      }
      if (!isInside(root_, real)) {
        r.outcome = Outcome::Refused;
        r.why = QStringLiteral("%1 leads outside the extract folder").arg(decodePath(next));
        return r;
      }
      // Later parts are built under the link's resolved folder, so each step is checked against
      // real paths.
      current = real;
    } else {
      r.outcome = Outcome::Error;
      r.why = QStringLiteral("%1 exists and is not a folder").arg(decodePath(next));
      return r;
    }
  }
  // Belt and braces: the folder we are about to write into must be inside.
  std::string real;
  if (!canonical(current, real)) {
    r.outcome = Outcome::Error;
    r.why = QStringLiteral("cannot resolve %1: %2").arg(decodePath(current), errnoText(errno));
    return r;
  }
  if (!isInside(root_, real)) {
    r.outcome = Outcome::Refused;
    r.why = QStringLiteral("%1 leads outside the extract folder").arg(decodePath(current));
    return r;
  }
  r.physical = real;
  return r;
}

// Applies the overwrite and newer rules to an existing target.  Returns
// false when the member is left alone (proceed false) or cannot be written
// (problem set).
bool Extraction::selectExisting(const Entry& e, const std::string& target, bool& proceed, Outcome& problem) {
  proceed = false;
  // Returns with proceed false and the NotSelected outcome unless a rule below lets the member
  // through or a check fails.
  problem = Outcome::NotSelected;
  struct stat st;
  const bool exists = ::lstat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) {
    problem = fail(Outcome::Error, QStringLiteral("cannot look at %1: %2").arg(decodePath(target), errnoText(errno)));
    return false;
  }
  if (exists && S_ISDIR(st.st_mode)) {
    problem =
        fail(Outcome::Error, QStringLiteral("cannot write \"%1\": %2 is a folder").arg(e.name, decodePath(target)));
    return false;
  }
  // A missing target counts as older; a member without a time never counts as newer than an
  // existing file.
  const bool memberNewer = !exists || (e.hasMtime && e.mtime > st.st_mtime);
  // extractNewer only refreshes files that already exist and are older than the member; nothing
  // new is created.
  if (o_.extractNewer && (!exists || !memberNewer)) return false;
  if (o_.extractOnlyNewer && !memberNewer) return false;
  // Even a newer member replaces an existing file only when overWriteFiles or promptOverwrite is
  // set.
  if (exists && !o_.overWriteFiles && !o_.promptOverwrite) return false;
  proceed = true;
  return true;
}

// With zf null: the checks that need no member data (name safety, folders,
// overwrite rules); Done means go ahead and open the member.  With zf: writes it.
Outcome Extraction::extractEntry(const Entry& e, zip_file_t* zf) {
  if (unsafeName(e.name)) return refuse(e, QStringLiteral("the name leads outside the extract folder"));

  static const QRegularExpression sep(QStringLiteral("[/\\\\]"));
  QStringList parts;
  // Empty and "." parts drop out and spaces may become underscores: "./a//b c.txt" gives "a",
  // "b_c.txt" with spaceToUnderScore set.
  for (QString part : e.name.split(sep, Qt::SkipEmptyParts)) {
    if (part == QLatin1String(".")) continue;
    if (o_.spaceToUnderScore) part.replace(QLatin1Char(' '), QLatin1Char('_'));
    parts << part;
  }

  if (e.isDir) {
    if (!o_.honorDirectories) return Outcome::NotSelected;
    const DirResult d = ensureDirs(parts);
    if (d.outcome == Outcome::Refused) return refuse(e, d.why);
    if (d.outcome != Outcome::Done) return fail(d.outcome, d.why);
    if (!parts.isEmpty())
      note(QStringLiteral("   creating: %1/").arg(QDir(o_.extractDir).filePath(parts.join(QLatin1Char('/')))));
    // A folder member returns NotSelected even when made, so folders do not count as extracted
    // files.
    return Outcome::NotSelected;
  }
  // A name made only of separators and "." parts, such as "./", has nothing to write.
  if (parts.isEmpty()) return refuse(e, QStringLiteral("the name is empty"));

  const QString leaf = parts.takeLast();
  // Without honorDirectories everything lands flat in the extract folder: "a/b/c.txt" is written
  // as "c.txt".
  if (!o_.honorDirectories) parts.clear();
  const QString shown =
      QDir(o_.extractDir).filePath(parts.isEmpty() ? leaf : parts.join(QLatin1Char('/')) + QLatin1Char('/') + leaf);

  const DirResult d = ensureDirs(parts);
  if (d.outcome == Outcome::Refused) return refuse(e, d.why);
  if (d.outcome != Outcome::Done) return fail(d.outcome, d.why);
  const std::string target = joinPath(d.physical, encodePath(leaf));

  bool proceed = false;
  Outcome problem = Outcome::NotSelected;
  if (!selectExisting(e, target, proceed, problem)) return problem;
  // Without member data the checks end here, with Done meaning the member may be opened.
  if (!zf) return Outcome::Done;

  if (e.isLink) return writeLink(e, zf, d.physical, target, shown);
  return writeFile(e, zf, d.physical, target, shown);
}

Outcome Extraction::writeFile(const Entry& e, zip_file_t* zf, const std::string& dir, const std::string& target,
                              const QString& shown) {
  std::string temp;
  int fd = -1;
  // The temporary file is created in the target's own folder so that the rename stays on one file
  // system; O_EXCL and O_NOFOLLOW never open an existing name or a link, and up to 20 names are
  // tried when one is taken.
  for (int i = 0; i < 20 && fd < 0; ++i) {
    temp = joinPath(dir, encodePath(QStringLiteral(".gcunzip-%1.part").arg(tempSuffix())));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int err = errno;
    return fail((err == ENOSPC || err == EDQUOT) ? Outcome::DiskFull : Outcome::Error,
                QStringLiteral("cannot create %1: %2").arg(shown, errnoText(err)));
  }
  // The progress line tells stored members from compressed ones.
  note((e.compMethod == ZIP_CM_STORE ? QStringLiteral(" extracting: ") : QStringLiteral("  inflating: ")) + shown);

  LineEndConverter converter(o_.convertCRtoCRLF);
  std::string scratch;
  int sinkErrno = 0;
  int zipError = 0;
  const ReadEnd end = pump(
      zf, true,
      [&](const char* d, size_t n) {
        auto [p, len] = converter.convert(d, n, scratch);
        if (writeAll(fd, p, len)) return true;
        sinkErrno = errno;
        return false;
      },
      zipError);
  auto discard = [&] {
    ::close(fd);
    ::unlink(temp.c_str());
  };
  if (end != ReadEnd::Ok) {
    discard();
    return readFailure(e, end, zipError, sinkErrno);
  }
  // Only the permission bits of the member's Unix mode are applied, and only at privilege 1 or
  // more.
  if (o_.privilege >= 1 && e.hasUnixMode) ::fchmod(fd, e.unixMode & 0777);
  if (e.hasMtime) {
    const struct timespec times[2] = {{e.mtime, 0}, {e.mtime, 0}};
    ::futimens(fd, times);
  }
  // close can report a write that failed late, such as a full disk; it goes through the same road
  // as a failed write so the message and outcome match.
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return readFailure(e, ReadEnd::SinkFailed, 0, err);
  }
  // The complete file replaces the target in one rename, so a cut-short write never leaves a
  // half-written target.
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return fail(Outcome::Error, QStringLiteral("cannot replace %1: %2").arg(shown, errnoText(err)));
  }
  return Outcome::Done;
}

Outcome Extraction::writeLink(const Entry& e, zip_file_t* zf, const std::string& dir, const std::string& target,
                              const QString& shown) {
  constexpr size_t kMaxLinkTarget = 4096;
  std::string linkTarget;
  int zipError = 0;
  // The link's target is the member's data; more than 4096 bytes makes the sink refuse, which is
  // turned into a refusal of the member.
  const ReadEnd end = pump(
      zf, true,
      [&](const char* d, size_t n) {
        linkTarget.append(d, n);
        return linkTarget.size() <= kMaxLinkTarget;
      },
      zipError);
  if (end == ReadEnd::SinkFailed) return refuse(e, QStringLiteral("the link target is too long"));
  if (end != ReadEnd::Ok) return readFailure(e, end, zipError, 0);

  // The target must stay inside the extract folder whatever later members
  // create: only leading ".." steps are allowed (they climb real folders,
  // which cannot change), and no more of them than the link's folder lies
  // below the extract folder.  The rest only descends.
  const QString text = decodePath(linkTarget);
  // A target with a NUL inside cannot be handed to symlink, so it is refused along with an empty
  // one.
  if (linkTarget.empty() || linkTarget.find('\0') != std::string::npos)
    return refuse(e, QStringLiteral("the link target is empty"));
  if (absoluteName(text))
    return refuse(e, QStringLiteral("the link target \"%1\" is outside the extract folder").arg(text));
  static const QRegularExpression sep(QStringLiteral("[/\\\\]"));
  int climbs = 0;
  bool descending = false;
  // Example: a link in root/a/b may point to "../../x" (2 climbs, depth 2) but not to "../../../x"
  // or to "../x/../y", where ".." follows a descent.
  for (const QString& part : text.split(sep, Qt::SkipEmptyParts)) {
    if (part == QLatin1String(".")) continue;
    if (part == QLatin1String("..")) {
      if (descending)
        return refuse(e, QStringLiteral("the link target \"%1\" is outside the extract folder").arg(text));
      ++climbs;
    } else {
      descending = true;
    }
  }
  if (climbs > depthBelow(root_, dir))
    return refuse(e, QStringLiteral("the link target \"%1\" is outside the extract folder").arg(text));

  std::string temp;
  int rc = -1;
  // The link is made under a random temporary name in the same folder and then renamed over the
  // target, trying up to 20 names.
  for (int i = 0; i < 20 && rc != 0; ++i) {
    temp = joinPath(dir, encodePath(QStringLiteral(".gcunzip-%1.link").arg(tempSuffix())));
    rc = ::symlink(linkTarget.c_str(), temp.c_str());
    if (rc != 0 && errno != EEXIST) break;
  }
  if (rc != 0) {
    const int err = errno;
    return fail((err == ENOSPC || err == EDQUOT) ? Outcome::DiskFull : Outcome::Error,
                QStringLiteral("cannot create link %1: %2").arg(shown, errnoText(err)));
  }
  if (e.hasMtime) {
    // The times are set on the link itself, not on what it points to.
    const struct timespec times[2] = {{e.mtime, 0}, {e.mtime, 0}};
    ::utimensat(AT_FDCWD, temp.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return fail(Outcome::Error, QStringLiteral("cannot replace %1: %2").arg(shown, errnoText(err)));
  }
  note(QStringLiteral("    linking: %1  -> %2").arg(shown, text));
  return Outcome::Done;
}

// ---------------------------------------------------------------------------

int32_t Extraction::run() {
  // List wins over test, and test over writing to the output; with none of them set the members
  // are extracted.
  if (o_.extractList != 0)
    mode_ = Mode::List;
  else if (o_.testZip)
    mode_ = Mode::Test;
  else if (o_.writeToStdOut)
    mode_ = Mode::StdOut;

  const std::string zipPath = encodePath(o_.zipFile);
  struct stat zst;
  // Only a regular file is opened; a folder or a missing path is reported as no zip archive.
  if (o_.zipFile.isEmpty() || ::stat(zipPath.c_str(), &zst) != 0 || !S_ISREG(zst.st_mode)) {
    note(QStringLiteral("cannot find or open %1").arg(o_.zipFile));
    return unzip_result::NotAZip;
  }
  int openError = 0;
  za_ = zip_open(zipPath.c_str(), ZIP_RDONLY, &openError);
  ArchiveCloser closer{za_};
  if (!za_) {
    switch (openError) {
      case ZIP_ER_INCONS:
      case ZIP_ER_MULTIDISK:
        note(QStringLiteral("error:  %1 is not a consistent zip archive").arg(o_.zipFile));
        return unzip_result::BadArchive;
      case ZIP_ER_MEMORY:
      case ZIP_ER_INTERNAL:
        logProblem(unzip_result::Error, QStringLiteral("cannot open %1: %2").arg(o_.zipFile, zipErrorText(openError)));
        return unzip_result::Error;
      default:
        note(QStringLiteral("%1 is not a zip archive (or it is cut short)").arg(o_.zipFile));
        return unzip_result::NotAZip;
    }
  }

  // List mode always shows the archive line, whatever the message level.
  if (mode_ == Mode::List || chatty()) printText(QStringLiteral("Archive:  %1\n").arg(o_.zipFile));
  if (o_.displayComment) {
    int len = 0;
    const char* comment = zip_get_archive_comment(za_, &len, 0);
    if (comment && len > 0) printText(QString::fromUtf8(comment, len) + QLatin1Char('\n'));
  }
  const zip_int64_t count = zip_get_num_entries(za_, 0);
  if (mode_ == Mode::List) {
    list();
    // Listing an archive with no members gives Warning.
    return count > 0 ? unzip_result::Ok : unzip_result::Warning;
  }
  if (count <= 0) {
    note(QStringLiteral("warning [%1]:  zipfile is empty").arg(o_.zipFile));
    return unzip_result::Warning;
  }

  if (mode_ == Mode::Extract) {
    // An empty extract folder means the current folder; it is made if missing and then resolved,
    // since every inside-check compares against root_.
    const QString dir = o_.extractDir.isEmpty() ? QDir::currentPath() : o_.extractDir;
    if (!QDir().mkpath(dir)) {
      logProblem(unzip_result::Error, QStringLiteral("cannot create the extract folder %1").arg(dir));
      return unzip_result::Error;
    }
    if (!canonical(encodePath(dir), root_)) {
      logProblem(unzip_result::Error,
                 QStringLiteral("cannot resolve the extract folder %1: %2").arg(dir, errnoText(errno)));
      return unzip_result::Error;
    }
  }

  Tally tally;
  for (zip_int64_t i = 0; i < count; ++i) {
    const Outcome o = processMember(readEntry(zip_uint64_t(i)));
    tally.add(o);
    // A full disk or the size cap stops the run; any other failure moves on to the next member.
    if (o == Outcome::DiskFull || o == Outcome::TooLarge) break;
  }

  // The summary line of a test is printed at every message level.
  if (mode_ == Mode::Test) {
    if (tally.worstError)
      printText(QStringLiteral("At least one error was detected in %1.\n").arg(o_.zipFile));
    else
      printText(QStringLiteral("No errors detected in compressed data of %1.\n").arg(o_.zipFile));
  }
  return tally.result();
}

bool fitsShort(int32_t v) { return v >= SHRT_MIN && v <= SHRT_MAX; }

}  // namespace

int32_t CGUnzipFiles::Unzip(const QString& zipFile, const QString& extractDir) {
  // An empty argument keeps the name set by an earlier call.
  if (!zipFile.isEmpty()) zipFileName_ = zipFile;
  if (!extractDir.isEmpty()) extractDir_ = extractDir;
  resetMessage();

  // The numbers go to the engine as 16-bit values.
  struct Numeric {
    const char* name;
    int32_t value;
  };
  // Each of the three numbers must fit in 16 bits; the first that does not ends the call before
  // the archive is touched.
  for (const Numeric& n : {Numeric{"MessageLevel", messageLevel_}, Numeric{"ExtractList", extractList_},
                           Numeric{"Privilege", privilege_}}) {
    if (!fitsShort(n.value)) {
      logProblem(unzip_result::BadOptions,
                 QStringLiteral("Overflow: %1 = %2 does not fit in 16 bits").arg(QLatin1String(n.name)).arg(n.value));
      platform::showMessage(QStringLiteral("Cannot find unzip32.dll require by Galecrest. Please make sure that "
                                           "you have installed the software correctly."),
                            QStringLiteral("Galecrest Error"), platform::MsgIcon::Critical);
      return unzip_result::BadOptions;
    }
  }

  const Options options{extractOnlyNewer_ == 1, spaceToUnderScore_ == 1,
                        promptOverwrite_ == 1,  writeToStdOut_ == 1,
                        testZip_ == 1,          extractNewer_ == 1,
                        displayComment_ == 1,   honorDirectories_ == 1,
                        overWriteFiles_ == 1,   convertCRtoCRLF_ == 1,
                        verbose_ == 1,          messageLevel_,
                        extractList_,           privilege_,
                        zipFileName_,           extractDir_,
                        maxTotalBytes_};
  // Anything thrown during the run, such as an allocation failure, is logged and reported as
  // Error.
  try {
    Extraction extraction(options, passwordPrompt_);
    return extraction.run();
  } catch (const std::exception& ex) {
    logProblem(unzip_result::Error, QString::fromLocal8Bit(ex.what()));
  } catch (...) {
    logProblem(unzip_result::Error, QStringLiteral("unknown failure"));
  }
  return unzip_result::Error;
}

QString CGUnzipFiles::GetLastMessage() {
  // Returns everything the last Unzip call printed; the lock lets another thread read it while an
  // extraction writes.
  QMutexLocker lock(&gMessageMutex);
  return gLastMessage;
}
