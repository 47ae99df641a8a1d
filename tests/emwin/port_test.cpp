// Opening the receiver's port: a device that this user may not open is told
// apart from one that another program holds.

#include <gtest/gtest.h>

#include <unistd.h>
#include <QFile>
#include <QProcess>
#include <QSerialPort>

#include "support/pty_pair.h"
#include "support/test_env.h"
#include "support/wait.h"

namespace {

// The ingest's message when it starts on device, as the probe prints it;
// as root the probe runs as the user nobody, who may not open a terminal
// of root's.
QString StartMessage(const QString& device, bool asOtherUser) {
  QProcess probe;
  const QString program = testing_support::binDir() + "/emwin_port_probe";
  if (asOtherUser && geteuid() == 0)
    probe.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", program, device});
  else
    probe.start(program, {device});
  if (!probe.waitForFinished(testing_support::kProgramDeadlineMs)) return "(probe did not end)";
  return QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed();
}

TEST(EmwinPort, PermissionAndInUseAreToldApart) {
  testing_support::PtyPair pty;
  ASSERT_TRUE(pty.Started());
  const QString device = QFile::symLinkTarget(pty.ProgramEnd());
  ASSERT_FALSE(device.isEmpty());

  // Held by another program.
  {
    QSerialPort other(device);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(StartMessage(device, false),
              "This COM Port is already in use. Please correct this or disable the EMWIN ingest.");
  }
  // Free, but not this user's to open.
  if (geteuid() != 0) {
    ASSERT_TRUE(QFile::setPermissions(device, QFileDevice::Permissions()));
  }
  EXPECT_EQ(StartMessage(device, true),
            "You do not have permission to use this COM Port. Add your user to the group that owns it (usually "
            "dialout) and log in again, or disable the EMWIN ingest.");
  if (geteuid() != 0) QFile::setPermissions(device, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace
