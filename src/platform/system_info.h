#pragma once
// What the system says about itself: network reachability, the operating
// system's version, and the reply text of the last failed server exchange.

#include <QString>
#include <optional>

namespace platform {

// False only when the system positively reports that it is offline; true
// when it is online or cannot tell.
bool internetConnected();
// Tests decide what internetConnected() answers; nullopt gives the desktop's state again.
void setInternetConnectedOverride(std::optional<bool> connected);

// The operating system's version as major and minor numbers.
struct OsVersion {
  int major = 0;
  int minor = 0;
};
std::optional<OsVersion> osVersion();

// The text of the last reply a server gave to a failed request on this
// thread (the FTP code records it); nullopt when none was recorded.
void setLastResponseInfo(const QString& text);
void clearLastResponseInfo();
std::optional<QString> lastResponseInfo();

}  // namespace platform
