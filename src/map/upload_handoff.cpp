#include "upload_handoff.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace map {

UploadHandOff& UploadHandOff::Instance() {
  // Never destroyed: destroying a QProcess ends its process, and an upload
  // under way at the program's end should finish.
  static UploadHandOff* instance = new UploadHandOff;
  return *instance;
}

QString UploadHandOff::ProgramPath() const {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/gcupload");
}

bool UploadHandOff::CheckHungProcess() {
  if (!Running()) return false;
  process_->kill();
  // It is our child: it cannot be reaped, and its number cannot pass to
  // another process, before this wait sees it gone.
  process_->waitForFinished(5000);
  return true;
}

bool UploadHandOff::Start() {
  const QString program = ProgramPath();
  if (!QFileInfo(program).isExecutable()) return false;
  if (!process_) {
    process_ = new QProcess;
    process_->setProcessChannelMode(QProcess::ForwardedChannels);
    process_->setInputChannelMode(QProcess::ForwardedInputChannel);
  }
  if (process_->state() != QProcess::NotRunning) return false;
  process_->setProgram(program);
  process_->setArguments({});
  process_->start();
  return true;
}

}  // namespace map
