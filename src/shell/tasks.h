#pragma once
// The program's running tasks.  Every timed cycle and every command that
// downloads runs as one coroutine task that holds a ticket from here while
// it runs: a second start of the same task while it runs is refused (the
// re-entry guard), the exit road asks every task to stop and waits until
// none runs, and a task that resumes after a stop was asked for returns
// without touching the program's state.

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class RunningTasks : public QObject {
  Q_OBJECT
 public:
  // The program's one set of tasks.
  static RunningTasks& Instance();

  class Ticket {
   public:
    Ticket(Ticket&& other) noexcept;
    Ticket& operator=(Ticket&&) = delete;
    Ticket(const Ticket&) = delete;
    ~Ticket();
    // A stop was asked for (exit road, stop command): return at once.
    bool StopRequested() const;

   private:
    friend class RunningTasks;
    Ticket(RunningTasks* tasks, QString name) : tasks_(tasks), name_(std::move(name)) {}
    RunningTasks* tasks_;
    QString name_;
  };

  // A ticket for the named task; nullopt when that task runs already or
  // the program is closing.
  std::optional<Ticket> Begin(const QString& name);

  bool Running(const QString& name) const { return running_.contains(name); }
  bool Busy() const { return !running_.isEmpty(); }
  QStringList Names() const { return running_; }

  // The exit road: no task starts any more and every running task is asked
  // to stop (their transfers are cancelled through stopRequested).
  void StopAll();
  bool Closing() const { return closing_; }

  // For tests: forget the closing state.
  void Reset();

 signals:
  void stopRequested();
  void allDone();

 private:
  void End(const QString& name);
  QStringList running_;
  bool closing_ = false;
};
