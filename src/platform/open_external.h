#pragma once
// Opening a web page, a mail address or a local file with the desktop's own
// program for it.  Only http, https, mailto and file addresses are opened,
// always as a URL, never through a command line.

#include <QString>
#include <QUrl>
#include <functional>

namespace platform {

// False when the address is of another kind or nothing could open it.  The
// warnings Qt writes on standard error meanwhile name an address that
// carries a user name and password without them.
bool openExternal(const QUrl& url);

// As openExternal; when the desktop cannot open the address, a message
// under the title says so and names the address (a file by its path; a web
// address without the user name and password it may hold).
bool openExternalOrSay(const QUrl& url, const QString& title = QStringLiteral("Galecrest"));

// The words of that message for an address.
QString openFailureText(const QUrl& url);

// Tests install a recorder; an empty handler restores the desktop's.
void setExternalOpener(std::function<bool(const QUrl&)> opener);

}  // namespace platform
