#pragma once
// The hand-off of the saved map image to gcupload: the program installed
// beside this one, started as a child process without a shell, arguments
// or anything secret in its command line or environment (it reads its
// account itself).  The program never waits for it; before a new one
// starts, a copy this program started that still runs is ended.  Only that
// child is ever ended, never another process of the same name.

#include <QProcess>
#include <QString>

namespace map {

class UploadHandOff {
 public:
  // The program's one hand-off; it outlives the program's windows, and a
  // running upload goes on after the program ends.
  static UploadHandOff& Instance();

  // gcupload beside the running program.
  QString ProgramPath() const;

  // Ends the upload this program started if it still runs; true when it ended one.
  bool CheckHungProcess();
  // Starts gcupload without waiting for it; false when it is not there.
  bool Start();
  bool Running() const { return process_ && process_->state() != QProcess::NotRunning; }
  qint64 ProcessId() const { return process_ ? process_->processId() : 0; }

 private:
  UploadHandOff() = default;
  QProcess* process_ = nullptr;
};

}  // namespace map
