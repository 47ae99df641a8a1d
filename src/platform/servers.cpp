/*
 * Resolves a server address from its environment override, else its default.
 */
#include "servers.h"

#include <QByteArray>

namespace platform {

QString serverAddress(const ServerAddress& server) {
  const QByteArray env = qgetenv(QByteArray("GALECREST_") + server.name);
  QString value = env.isEmpty() ? QString::fromLatin1(server.defaultValue) : QString::fromLocal8Bit(env);
  while (value.endsWith(QLatin1Char('/'))) value.chop(1);
  return value;
}

}  // namespace platform
