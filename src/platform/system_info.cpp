/*
 * Answers three questions about the host: whether the network is reachable, the kernel release as
 * major and minor numbers, and the last server reply recorded on the calling thread. A test
 * override decides the network answer, and any uncertainty counts as connected.
 */
#include "system_info.h"

#include <QCoreApplication>
#include <QNetworkInformation>

#include <sys/utsname.h>

#include <cstdio>

namespace platform {

namespace {
std::optional<bool> gConnectedOverride;
}  // namespace

void setInternetConnectedOverride(std::optional<bool> connected) { gConnectedOverride = connected; }

bool internetConnected() {
  if (gConnectedOverride) return *gConnectedOverride;
  if (!QCoreApplication::instance()) return true;
  // The backend is loaded once per process; a failed load makes every later call answer true.
  static bool loaded = QNetworkInformation::loadDefaultBackend();
  if (!loaded) return true;
  const QNetworkInformation* info = QNetworkInformation::instance();
  if (!info) return true;
  return info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

std::optional<OsVersion> osVersion() {
  struct utsname u {};
  if (::uname(&u) != 0) return std::nullopt;
  OsVersion v;
  // A release such as "6.5.0-generic" gives 6 and 5; fewer than two leading numbers gives nullopt.
  if (std::sscanf(u.release, "%d.%d", &v.major, &v.minor) != 2) return std::nullopt;
  return v;
}

namespace {
thread_local std::optional<QString> tLastResponse;
}

void setLastResponseInfo(const QString& text) { tLastResponse = text; }
void clearLastResponseInfo() { tLastResponse.reset(); }
std::optional<QString> lastResponseInfo() { return tLastResponse; }

}  // namespace platform
