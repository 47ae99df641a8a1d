/*
 * Keeps the alerts in force and the installed bookmark check as function-local statics; until
 * something is installed, the alerts are a silent implementation that does nothing, and there is
 * no bookmark check.
 */
#include "warning_alerts.h"

namespace {

class SilentAlerts : public WarningAlerts {
 public:
  QCoro::Task<> RaiseAlerts(MatchedPart) override { co_return; }
  void PlayAlertSound(const QString&) override {}
  QCoro::Task<> CheckBookmarks() override { co_return; }
};

WarningAlerts*& Current() {
  static SilentAlerts silent;
  static WarningAlerts* current = &silent;
  return current;
}

}  // namespace

WarningAlerts& Alerts() { return *Current(); }

void SetWarningAlerts(WarningAlerts* alerts) {
  static SilentAlerts silent;
  // A null pointer puts back a silent implementation rather than leaving none.
  Current() = alerts ? alerts : &silent;
}

namespace {
BookmarkCheck& InstalledBookmarkCheck() {
  static BookmarkCheck check = nullptr;
  return check;
}
}  // namespace

void SetBookmarkCheck(BookmarkCheck check) { InstalledBookmarkCheck() = check; }

QCoro::Task<> RunBookmarkCheck() {
  // With no check installed, the task ends at once.
  if (BookmarkCheck check = InstalledBookmarkCheck()) co_await check();
}
