#pragma once
// Another SQLite client on the settings store, as a database browser is:
// it holds a read transaction (which, in the store's rollback-journal
// mode, holds off every write), or a write lock (which holds off reads
// too), until it lets go: when told, or at the latest at its deadline, so
// that a road that waits on it comes to an end.  Its connection lives on a
// thread of its own; the store must exist.

#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace testing_support {

class StoreHolder {
 public:
  enum Kind { Reading, Writing };
  static const char* Name(Kind kind) {
    return kind == Reading ? "another program reading the store" : "another program holding a write lock";
  }

  // vfs: SQLite's file layer to open the store through (nullptr: the default one).
  StoreHolder(const QString& path, Kind kind, int deadlineMs, const char* vfs = nullptr) {
    thread_ = std::thread([this, native = QFile::encodeName(path), kind, deadlineMs, vfs] {
      sqlite3* db = nullptr;
      bool held = sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READWRITE, vfs) == SQLITE_OK;
      if (held) sqlite3_busy_timeout(db, deadlineMs);
      if (held && kind == Reading)
        held = sqlite3_exec(db, "BEGIN; SELECT count(*) FROM reg_values", nullptr, nullptr, nullptr) == SQLITE_OK;
      else if (held)
        held = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
      std::unique_lock<std::mutex> lock(mutex_);
      held_ = held;
      started_ = true;
      changed_.notify_all();
      if (held && !changed_.wait_for(lock, std::chrono::milliseconds(deadlineMs), [this] { return letGo_; }))
        byDeadline_ = true;
      lock.unlock();
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(db);
    });
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return started_; });
  }
  ~StoreHolder() { LetGo(); }
  StoreHolder(const StoreHolder&) = delete;
  StoreHolder& operator=(const StoreHolder&) = delete;

  // Whether it took its lock.
  bool holding() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
  }
  // Lets go, and returns once it has.
  void LetGo() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      letGo_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  // It let go at its deadline, before it was told: something waited on it that long.
  bool LetGoByDeadline() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return byDeadline_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false, held_ = false, letGo_ = false, byDeadline_ = false;
  std::thread thread_;
};

}  // namespace testing_support
