#pragma once
// What the check benchmarks share: a scratch program folder, the standalone
// product server started on a folder of real products, the user's locations made of every code they
// name, and a task run to its end.

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

#include <QCoroTask>

// Runs a task to its end on the event loop, which sleeps while the task
// waits (on the network, on a timer): the process's CPU time over a Run is
// the program's own.
template <typename T>
T Run(QCoro::Task<T> task) {
  std::optional<T> value;
  QEventLoop loop;
  auto collect = [](QCoro::Task<T> t, std::optional<T>* out, QEventLoop* done) -> QCoro::Task<> {
    *out = co_await std::move(t);
    done->quit();
  };
  QCoro::Task<> waiter = collect(std::move(task), &value, &loop);
  if (!value) loop.exec();  // (a task that ended at once never quits it)
  return std::move(*value);
}
inline void Run(QCoro::Task<> task) {
  bool done = false;
  QEventLoop loop;
  auto collect = [](QCoro::Task<> t, bool* out, QEventLoop* ended) -> QCoro::Task<> {
    co_await std::move(t);
    *out = true;
    ended->quit();
  };
  QCoro::Task<> waiter = collect(std::move(task), &done, &loop);
  if (!done) loop.exec();
}

// Makes the scratch folder (made in folder) the program folder and the
// registry's place, filled with the shipped data; false, said on standard
// error, when it cannot be.
bool UseScratchProgram(const QTemporaryDir& home, const QString& folder);

// Every UGC code the products of the folder name: the user's locations.
void WatchEverything(const QString& folder);

// The process's CPU time so far (user and system), in seconds, and its
// peak memory in kilobytes.
double ProcessCpuSeconds();
long PeakKilobytes();

// Lets the event loop do what follows a check: layout and painting.
void Settle();

// Makes both of the program's servers a port of this computer that nobody
// listens on: servers that do not answer.
void SilenceServers();

// Starts the product server on the products (valid from now, the program
// folder's catalogue) and makes it both of the program's servers; the
// offices it serves, or nullopt when it did not start.
std::optional<QStringList> ServeProducts(QProcess& server, const QString& products);
