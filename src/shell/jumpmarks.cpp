#include "jumpmarks.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include "platform/file_roads.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "platform/user_file.h"
#include "shell/log.h"
#include "shell/reg_settings.h"
#include "shell/settings_schema.h"

Jumpmarks gJumpmarks;
platform::UserFile gJumpmarksFile;

namespace {

// A field as the file held it: its text and its bytes.
struct ReadField {
  QString text;
  QByteArray bytes;
};

// The fields of the last file read or written, by file and line, so that a
// field the program did not change goes back byte for byte (Latin-1, bytes
// that are no UTF-8, a byte-order mark) and only a changed one is written
// anew, in UTF-8.
QHash<QString, QHash<qsizetype, ReadField>>& KeptFields() {
  static QHash<QString, QHash<qsizetype, ReadField>> fields;
  return fields;
}

// The file's lines as bytes, cut as the program's text files are: at each
// line feed, with one carriage return before it dropped.
QList<QByteArray> LineBytes(const QByteArray& bytes) {
  QList<QByteArray> lines;
  qsizetype start = 0;
  while (start < bytes.size()) {
    const qsizetype nl = bytes.indexOf('\n', start);
    qsizetype stop = nl < 0 ? bytes.size() : nl;
    if (stop > start && bytes[stop - 1] == '\r') --stop;
    lines << bytes.mid(start, stop - start);
    if (nl < 0) break;
    start = nl + 1;
  }
  return lines;
}

// The bytes of a line after the characters its text loses to mid(count):
// a line of UTF-8 (whose byte-order mark is no character of its text) by
// its characters, any other line (read as Latin-1) a byte a character.
QByteArray BytesAfter(const QByteArray& line, qsizetype count) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8(line);
  if (utf8.hasError()) return line.mid(count);
  qsizetype at = line.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  for (qsizetype units = 0; units < count && at < line.size();) {
    units += uchar(line[at]) >= 0xF0 ? 2 : 1;  // four bytes: two UTF-16 units
    ++at;
    while (at < line.size() && (uchar(line[at]) & 0xC0) == 0x80) ++at;
  }
  return line.mid(at);
}

}  // namespace

QString JumpmarksPath() { return platform::programPath(QStringLiteral("URLS.ini")); }

bool LoadJumpmarks(platform::UserFile& file, Jumpmarks& marks, const CRegSettings& settings) {
  const auto bytes = file.Read();
  if (!bytes) return false;
  const QList<QByteArray> lines = LineBytes(*bytes);
  QHash<qsizetype, ReadField>& kept = KeptFields()[file.Path()];
  kept.clear();
  // Line i's text, and the bytes of the field it holds from its character `from` on.
  auto field = [&](qsizetype i, qsizetype from) {
    const QString text = platform::decodeLine(lines[i]).mid(from);
    kept.insert(i, {text, from == 0 ? lines[i] : BytesAfter(lines[i], from)});
    return text;
  };
  for (int index = 0; index < kJumpmarkCount; ++index) {
    const qsizetype first = qsizetype(index) * 4;
    Jumpmark& m = marks[size_t(index)];
    // The prefixes "U:" and "P:" are dropped whatever the first two characters are.
    if (first >= lines.size()) return false;
    m.Caption = field(first, 0);
    if (first + 1 >= lines.size()) return false;
    m.URL = field(first + 1, 0);
    if (first + 2 >= lines.size()) return false;
    m.UserName = field(first + 2, 2);
    if (first + 3 >= lines.size()) return false;
    m.Password = platform::decodeLine(lines[first + 3]).mid(2);
    if (m.Password.isEmpty()) m.Password = setting::Get(settings, setting::JumpmarkPassword(index));
  }
  return true;
}

bool LoadJumpmarks(const QString& path, Jumpmarks& marks, const CRegSettings& settings,
                   platform::ReadFailure* failure) {
  platform::UserFile file(path);
  const bool whole = LoadJumpmarks(file, marks, settings);
  if (failure) *failure = file.Failure();
  return whole;
}

bool SaveJumpmarks(const platform::UserFile& file, const Jumpmarks& marks, CRegSettings& settings) {
  // The user's file, which could not be read, and the passwords stay as they are.
  if (!file.MayWrite()) return false;
  const QHash<qsizetype, ReadField> kept = KeptFields().value(file.Path());
  QHash<qsizetype, ReadField> written;
  QByteArray out;
  // A field as it was read while its text is unchanged, else in UTF-8.
  auto put = [&](qsizetype line, const char* prefix, const QString& text) {
    const auto was = kept.constFind(line);
    const QByteArray bytes = was != kept.constEnd() && was->text == text ? was->bytes : text.toUtf8();
    written.insert(line, {text, bytes});
    out += prefix + bytes + "\r\n";
  };
  // The passwords in one write (those the secret service keeps aside).
  SettingsBatch passwords(settings);
  for (int index = 0; index < kJumpmarkCount; ++index) {
    const qsizetype first = qsizetype(index) * 4;
    const Jumpmark& m = marks[size_t(index)];
    put(first, "", m.Caption);
    put(first + 1, "", m.URL);
    put(first + 2, "U:", m.UserName);
    out += "P:\r\n";
    if (m.Password.isEmpty())
      setting::Delete(settings, setting::JumpmarkPassword(index));
    else
      setting::Save(settings, setting::JumpmarkPassword(index), m.Password);
  }
  QString why;
  if (!file.Write(out, &why)) {
    LogEvent(QStringLiteral("SaveJumpmarks"), 1, why);
    return false;
  }
  KeptFields().insert(file.Path(), written);
  return true;
}

bool SaveJumpmarks(const QString& path, const Jumpmarks& marks, CRegSettings& settings) {
  platform::UserFile file(path);
  file.Read();
  return SaveJumpmarks(file, marks, settings);
}
