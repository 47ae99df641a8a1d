/*
 * Keeps the program's bookmark list: lines of bookmarks.ini are parsed into Bookmark values, held
 * by the single BookmarkList, and written back through Line() after each confirmed change. Every
 * change goes through Changed, which refreshes gBookmarkCount, saves when asked, pushes Captions()
 * to the frame's menu and emits changed(). Stored copies are found by file name in the bookmarks
 * folder, and each bookmark's time comes from a copy's decoded issue. BookmarkPacer counts the
 * one-minute ticks after which a bookmark check may run again.
 */
#include "bookmarks.h"

#include <QDir>
#include <QRegularExpression>

#include "platform/clock.h"
#include "platform/file_roads.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "shell/log.h"
#include "shell/main_frame.h"
#include "warnings/product_decoder.h"

int gBookmarkCount = 0;
BookmarkPacer gBookmarkPacer;

// Unlike Line, the caption starts with the time, which bookmarks.ini never holds.
QString Bookmark::Caption() const { return time + QStringLiteral("  ") + header + QStringLiteral(" - ") + description; }

QString Bookmark::Line() const {
  QString flags;
  if (print) flags += QLatin1Char('P');
  if (save) flags += QLatin1Char('S');
  if (email) flags += QLatin1Char('E');
  return header + QStringLiteral(" - ") + description + QLatin1Char(';') + flags;
}

QList<Bookmark> ParseBookmarks(const QStringList& lines) {
  QList<Bookmark> bookmarks;
  for (int i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    // Example: "ABCDEFGH - River;PE" gives header "ABCDEFGH" and description "River" (" River"
    // from index 10, trimmed), with print and email set. "ABCDEFGH -" is only 10 characters, so it
    // is logged and skipped. Empty lines are skipped without a log entry.
    if (line.size() <= 10 || line.left(8).trimmed().isEmpty()) {
      if (!line.isEmpty())
        LogEvent(QStringLiteral("Bookmarks"), 1,
                 QStringLiteral("Line %1 of bookmarks.ini holds no bookmark: ").arg(i + 1) + line);
      continue;
    }
    Bookmark b;
    b.header = line.left(8);
    const qsizetype semicolon = line.indexOf(QLatin1Char(';'));
    if (semicolon < 0) {
      b.description = line.mid(10).trimmed();
    } else {
      // A ";" at or before index 10 leaves the description empty, but the flags are still read.
      b.description = semicolon > 10 ? line.mid(10, semicolon - 10).trimmed() : QString();
      const QString flags = line.mid(semicolon);
      b.print = flags.contains(QLatin1Char('P'));
      b.save = flags.contains(QLatin1Char('S'));
      b.email = flags.contains(QLatin1Char('E'));
    }
    bookmarks << b;
  }
  return bookmarks;
}

// Names sort by their 12-digit stamp first, so the first path returned is the oldest copy.
QStringList BookmarkCopies(const QString& folder, const QString& header) {
  // The whole header after the 12-digit stamp, so that two bookmarks never share a copy.
  const QRegularExpression name(QRegularExpression::anchoredPattern(
      QStringLiteral("[0-9]{12}") + QRegularExpression::escape(header) + QStringLiteral("\\.txt")));
  QStringList copies;
  const QStringList files = QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
  for (const QString& file : files)
    if (name.match(file).hasMatch()) copies << QDir(folder).filePath(file);
  return copies;
}

QString BookmarkCopyPath(const QString& folder, Stamp issue, const QString& header) {
  return QDir(folder).filePath(StampText(issue) + header + QStringLiteral(".txt"));
}

QString CopyTime(const QString& copyPath) {
  Stamp issue = 0;
  if (const auto copy = platform::readWholeFile(copyPath)) {
    const auto text = decoder::SplitLines(std::string_view(copy->constData(), size_t(copy->size())));
    issue = decoder::DecodeExpiry(text, decoder::DecodeUgc(text), platform::clock()).issue;
  }
  if (issue == 0) issue = LocalStampToUtc(LocalClockStampText());
  return UtcStampToLocalDayTime(StampText(issue));
}

BookmarkList& BookmarkList::Instance() {
  static auto* list = new BookmarkList;  // lives as long as the program
  return *list;
}

QString BookmarkList::FilePath() { return platform::programPath(QStringLiteral("bookmarks.ini")); }
QString BookmarkList::CopyFolder() { return platform::programPath(QStringLiteral("bookmarks")); }

// The list starts empty, so a missing or unreadable file leaves no bookmarks. The standing failure
// is set from Unwritable(), which is empty when the file may be written.
void BookmarkList::Load() {
  items_.clear();
  file_ = platform::UserFile(FilePath());
  if (const auto bytes = file_.Read()) items_ = ParseBookmarks(platform::splitLines(*bytes));
  if (const QString unread = file_.CannotReadText(); !unread.isEmpty())
    LogEvent(QStringLiteral("Bookmarks"), 75, unread);
  Frame().SetFailure(StandingFailure::Bookmarks, Unwritable());
  for (Bookmark& b : items_) {
    const QStringList copies = BookmarkCopies(CopyFolder(), b.header);
    if (!copies.isEmpty()) b.time = CopyTime(copies.first());
  }
  // Changed(false) refreshes the menu and the count without rewriting the file that was just read.
  Changed(false);
}

QStringList BookmarkList::Captions() const {
  QStringList captions;
  for (const Bookmark& b : items_) captions << b.Caption();
  return captions;
}

void BookmarkList::Add(Bookmark bookmark) {
  // The time is reset even when a copy exists, and it stays so until SetTime gives a new one.
  bookmark.time = QStringLiteral("--.----");
  items_ << bookmark;
  Changed(true);
}

void BookmarkList::Replace(int index, Bookmark bookmark) {
  if (index < 0 || index >= Count()) return;
  bookmark.time = QStringLiteral("--.----");
  items_[index] = bookmark;
  Changed(true);
}

void BookmarkList::Remove(int index) {
  if (index < 0 || index >= Count()) return;
  // The copies are deleted while the header is still at hand, before the entry is removed.
  for (const QString& copy : BookmarkCopies(CopyFolder(), items_[index].header)) QFile::remove(copy);
  items_.removeAt(index);
  Changed(true);
}

void BookmarkList::Swap(int first, int second) {
  if (first < 0 || second < 0 || first >= Count() || second >= Count()) return;
  items_.swapItemsAt(first, second);
  // After the swap both positions show "--.----", whatever times they held before.
  items_[first].time = items_[second].time = QStringLiteral("--.----");
  Changed(true);
}

void BookmarkList::SetTime(int index, const QString& time) {
  if (index < 0 || index >= Count()) return;
  items_[index].time = time;
  // No write is made, because the time is not part of a bookmarks.ini line.
  Changed(false);
}

bool BookmarkList::Save() const {
  if (!file_.MayWrite()) return false;  // the user's file, which could not be read, stays as it is
  QStringList lines;
  for (const Bookmark& b : items_) lines << b.Line();
  QString why;
  if (file_.Write(platform::joinLines(lines), &why)) return true;
  LogEvent(QStringLiteral("Bookmarks"), 1, QStringLiteral("bookmarks.ini could not be written: ") + why);
  return false;
}

void BookmarkList::Changed(bool write) {
  // The count is updated first, so the frame and the listeners of changed() see the new size. A
  // failed Save is logged inside Save and does not stop the menu update.
  gBookmarkCount = Count();
  if (write) Save();
  Frame().SetBookmarkCaptions(Captions());
  emit changed();
}

void BookmarkPacer::Tick() {
  // Example: ticks runs 1, 2, 3, 4, and the fifth call resets it to 0 and clears busy.
  if (++ticks >= 5) {
    ticks = 0;
    busy = false;
  }
}
