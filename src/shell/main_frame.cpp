#include "main_frame.h"

#include <algorithm>

#include "shell/frame_hold.h"

namespace {

// The pointer lives in a function-local static, so Frame() can be called before any window exists
// and still finds the silent frame.
MainFrame*& Current() {
  static SilentFrame silent;
  static MainFrame* current = &silent;
  return current;
}

}  // namespace

MainFrame& Frame() { return *Current(); }

// With nullptr, the frame in force becomes this function's own silent frame.
void SetFrame(MainFrame* frame) {
  static SilentFrame silent;
  Current() = frame ? frame : &silent;
  ForgetFrameHolds();
}

// Each routine text takes the next number on the shared counter; a failure said later gets a
// higher one and so shows ahead of it.
void StatusLineText::SetStatus(const QString& text) {
  routine_ = text;
  routineOrder_ = ++said_;
}

void StatusLineText::SetFailure(StandingFailure which, const QString& text) {
  failures_[size_t(which)] = text;
  // An emptied failure gets order 0, which Parts skips because its text is empty.
  failureOrder_[size_t(which)] = text.isEmpty() ? 0 : ++said_;
}

void StatusLineText::SetFailureBehindStatus(StandingFailure which, const QString& text) {
  const std::vector<Part> shown = Parts();
  // Checked before SetFailure runs: afterwards the new failure would already be the newest part.
  const bool routineFirst = !shown.empty() && !shown.front().owner;
  SetFailure(which, text);
  // Renumbering the routine text after the failure keeps it first. For example, with routine order
  // 5 and a new failure given 6, the routine text becomes 7.
  if (routineFirst && !text.isEmpty()) routineOrder_ = ++said_;
}

std::vector<StatusLineText::Part> StatusLineText::Parts() const {
  std::vector<size_t> standing;
  for (size_t i = 0; i < failures_.size(); ++i)
    if (!failures_[i].isEmpty()) standing.push_back(i);
  std::sort(standing.begin(), standing.end(),
            [this](size_t a, size_t b) { return failureOrder_[a] > failureOrder_[b]; });
  std::vector<Part> parts;
  // The routine text is shown only when it is newer than the newest failure. Example:
  // SetStatus("A") gets 1, a failure gets 2, so the parts are that failure only; a later
  // SetStatus("C") gets 3, so the parts are C, then the failure.
  const bool routineNewest = standing.empty() || routineOrder_ > failureOrder_[standing.front()];
  if (routineNewest && !routine_.isEmpty()) parts.push_back({std::nullopt, routine_});
  for (size_t i : standing) parts.push_back({StandingFailure(i), failures_[i]});
  return parts;
}

bool StatusLineText::HasFailure() const {
  return std::any_of(failures_.begin(), failures_.end(), [](const QString& f) { return !f.isEmpty(); });
}

// Only warning checks and national and tropical runs get a prefix; the other failures' texts
// already say whose they are.
QString StatusLineText::OwnerLabel(StandingFailure which) {
  switch (which) {
    case StandingFailure::WarningCheck:
      return QStringLiteral("Warning check: ");
    case StandingFailure::National:
      return QStringLiteral("National products: ");
    case StandingFailure::Tropical:
      return QStringLiteral("Tropical products: ");
    case StandingFailure::Mail:   // "E-mail not sent to ...", "Page not sent to ..."
    case StandingFailure::Links:  // "URLS.ini cannot be read ..."
    case StandingFailure::Bookmarks:
    case StandingFailure::NotKept:       // "The product was retrieved but not kept: ..."
    case StandingFailure::BookmarkPass:  // "Status: Error Processing Bookmarks"
    case StandingFailure::Settings:      // "Settings not saved yet: ..."
      break;
  }
  return QString();
}

QString StatusLineText::Text() const {
  QStringList shown;
  for (const Part& part : Parts()) shown << (part.owner ? OwnerLabel(*part.owner) : QString()) + part.text;
  return shown.join(QStringLiteral(" | "));
}
