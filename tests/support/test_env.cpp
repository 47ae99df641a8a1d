#include "test_env.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "platform/registry.h"

namespace testing_support {

ScopedProgramEnv::ScopedProgramEnv()
    : oldHome_(qgetenv("GALECREST_HOME")),
      oldRegistry_(qgetenv("GALECREST_REGISTRY")),
      hadHome_(qEnvironmentVariableIsSet("GALECREST_HOME")),
      hadRegistry_(qEnvironmentVariableIsSet("GALECREST_REGISTRY")) {
  QDir().mkpath(home());
  qputenv("GALECREST_HOME", QFile::encodeName(home()));
  qputenv("GALECREST_REGISTRY", QFile::encodeName(registryPath()));
  platform::Registry::resetMachine();
}

ScopedProgramEnv::~ScopedProgramEnv() {
  if (hadHome_)
    qputenv("GALECREST_HOME", oldHome_);
  else
    qunsetenv("GALECREST_HOME");
  if (hadRegistry_)
    qputenv("GALECREST_REGISTRY", oldRegistry_);
  else
    qunsetenv("GALECREST_REGISTRY");
  platform::Registry::resetMachine();
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(bytes) == bytes.size();
}

QString binDir() { return QCoreApplication::applicationDirPath(); }

QString testSecretService() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return QStringLiteral("Galecrest test %1 %2.%3")
      .arg(QCoreApplication::applicationPid())
      .arg(QString::fromUtf8(info ? info->test_suite_name() : ""), QString::fromUtf8(info ? info->name() : ""));
}

}  // namespace testing_support
