#pragma once
// The summary's FTP upload: summary.txt put into the account's folder on a
// worker thread (the FTP layer blocks while it works) and awaited by the
// user-interface thread's task, which a flag ends early; and the five-line
// entry a failed upload leaves in rapidcast.log.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include <QCoroTask>

#include "platform/ftp_client.h"

// Puts file into remoteFolder (empty: the login folder).  loggedIn runs on
// context's thread once the server has taken the login, unless context has gone.
QCoro::Task<platform::FtpResult> PutSummaryFile(platform::FtpAccount account, QString remoteFolder, QString file,
                                                std::shared_ptr<std::atomic<bool>> cancel, QObject* context,
                                                std::function<void()> loggedIn);

// The entry of a failed upload: the local time "mm/dd/yyyy h:mm AMPM", the
// error's text, the server box's text, the connection's number and the
// session's number (0 when none), each line ending in CR LF.
QString SummaryUploadLogEntry(const QDateTime& local, const QString& errorText, const QString& server, int connection,
                              int session);
