/*
 * Lets a second start ask the running copy, over a local socket, to come forward.
 * RunningCopySocketName gives both ends the same name from the program folder and user id. Listen
 * must run before any request can arrive. Each connection carries one line, and the callback runs
 * only when that line matches the request exactly.
 */
#include "running_copy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

#include "platform/program_folder.h"
#include "shell/log.h"

namespace {

const QByteArray kToFront = "to front\n";

}  // namespace

QString RunningCopySocketName() {
  const QByteArray folder = QDir(platform::programFolder()).absolutePath().toUtf8();
  // Folder and user id are joined with a newline and hashed, and the first 24 hex digits form the
  // name, so the same folder under another user gets another socket.
  const QByteArray key = folder + '\n' + QByteArray::number(qulonglong(::getuid()));
  return QStringLiteral("galecrest-") +
         QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

RunningCopyListener::RunningCopyListener(std::function<void()> toFront, QObject* parent)
    : QObject(parent), toFront_(std::move(toFront)) {}

RunningCopyListener::~RunningCopyListener() = default;

bool RunningCopyListener::Listen() {
  const QString name = RunningCopySocketName();
  server_ = new QLocalServer(this);
  // Only this user's programs may ask.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket left by a copy that did not end cleanly: this copy holds the
  // lock, so no other copy listens on it.
  QLocalServer::removeServer(name);
  if (!server_->listen(name)) {
    LogEvent(QStringLiteral("Startup"), 1,
             QStringLiteral("A second start cannot reach this copy: ") + server_->errorString());
    return false;
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) {
          // Without a whole line it waits for more bytes, but cuts off a client that has sent over
          // 64 bytes without a newline.
          if (socket->bytesAvailable() > 64) socket->abort();  // no request is that long
          return;
        }
        // readLine(64) returns at most 63 bytes, so an overlong line never matches; the connection
        // is closed after its one line either way.
        const bool request = socket->readLine(64) == kToFront;
        socket->disconnectFromServer();
        if (request && toFront_) toFront_();
      });
    }
  });
  return true;
}

bool AskRunningCopyToFront(int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(RunningCopySocketName());
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(kToFront);
  const bool sent = socket.waitForBytesWritten(timeoutMs);
  socket.disconnectFromServer();
  // Waits only when the disconnect did not finish at once.
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return sent;
}
