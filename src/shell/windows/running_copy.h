#pragma once
// A second start of the program while one runs: the running copy, which
// holds the program folder's one-copy lock, listens on a local socket named
// after that folder (and the user); the second start finds the lock taken,
// asks the running copy over the socket to bring its window to the front,
// and ends.  The lock alone decides which copy runs: the socket only carries
// the request.

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

// The socket's name for the program folder.
QString RunningCopySocketName();

// The running copy's end: toFront runs for each request of a second start.
class RunningCopyListener : public QObject {
 public:
  explicit RunningCopyListener(std::function<void()> toFront, QObject* parent = nullptr);
  ~RunningCopyListener() override;
  // False when the socket could not be made (a second start then ends
  // without bringing this copy forward).
  bool Listen();

 private:
  std::function<void()> toFront_;
  QLocalServer* server_ = nullptr;
};

// The second start's end: asks the running copy to come to the front,
// waiting at most timeoutMs; false when no copy answered.
bool AskRunningCopyToFront(int timeoutMs = 2000);
