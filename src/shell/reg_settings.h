#pragma once
// CRegSettings: the settings store of the program and of the upload
// program.  Text values under one key per section,
// Software\<Company>\<AppName>\<Section>, in the machine store.  Values
// that hold passwords go to the desktop's secret service instead; callers
// see the same GetSetting/SaveSetting either way.
//
// Another program may hold the store (a database browser reading it holds
// off every write; one writing holds off reads too), its disk may be full,
// its folder read-only: no call waits on it more than a moment (the
// lock wait), and no value saved is lost without a word.  What the store
// cannot take now is kept here, reads back as saved, and is written as
// soon as the store takes it: tried again on a timer of the thread's event
// loop, last at the exit.  Until then it is said, once, on the main
// window's status line and in the log, with the settings (as the windows
// show them) and why; when it is written the status line's word goes.  So
// a caller needs nothing of a save's false (the value is not in the store
// yet): the store itself keeps it and tells the user.  A save writes only
// what it changes: a value that holds what this program last read or wrote
// of it is left as the store has it, and a kept value is written later
// only while the store still holds what the program knew when it was
// saved (another program's change made meanwhile stays, and is said on the
// status line and in the log until the user saves that setting again).
// Reads answer from the store; while it cannot answer, from the copy kept
// here of what this program last read (the whole key at the first read) or
// wrote.  A window's save goes to the store as one transaction
// (SettingsBatch).

#include <QString>
#include <QStringList>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/registry.h"

class QTimer;

namespace platform {
class SecretStore;
}  // namespace platform

class CRegSettings {
 public:
  static constexpr const char* kDefaultCompany = "Kestrelon Inc";
  // How often what is kept is tried again: while another program holds
  // the store, and after any other failure.
  static constexpr int kRetryBusyMs = 500;
  static constexpr int kRetryOtherMs = 2000;
  // A try again waits this long at most for a lock (a reader's moment).
  static constexpr int kRetryWaitMs = 20;
  // After a read found the store held, reads do not wait for it this long.
  static constexpr int kQuietMs = 1000;
  // The last try at the exit waits this long for another program's lock.
  static constexpr int kExitWaitMs = 1000;

  // productName: what AppName falls back to; registry and secrets default
  // to the machine store and the desktop's secret service.
  explicit CRegSettings(QString productName = QStringLiteral("Galecrest"), platform::Registry* registry = nullptr,
                        platform::SecretStore* secrets = nullptr);
  // What is still kept is tried once more; what cannot be written is logged.
  ~CRegSettings();
  CRegSettings(const CRegSettings&) = delete;
  CRegSettings& operator=(const CRegSettings&) = delete;

  QString Company() const { return company_; }
  void SetCompany(const QString& company);
  QString AppName() const { return appName_; }
  void SetAppName(const QString& appName);

  // The value's text, or the default when it is missing, empty-sized or unreadable.
  QString GetSetting(const QString& section, const QString& key, const QString& defaultValue) const;
  // Creates the section's key as needed and stores the text; true when it
  // is in the store (in a batch: taken into it).  False when the store
  // cannot take it now (the value is kept, see above) or the key cannot be
  // named (a company or program name of blanks only).
  bool SaveSetting(const QString& section, const QString& key, const QString& value);
  // Deletes one value (kept as a save is), or with an empty key the whole
  // section (not kept); true when it was there and is gone.
  bool DeleteSetting(const QString& section, const QString& key);
  // Every text value of the section as (name, text) in stored order;
  // nullopt (empty) when the key is missing or holds no text value.
  std::optional<std::vector<std::pair<QString, QString>>> GetAllSettings(const QString& section) const;

  // Value names whose values are passwords (the settings schema says which,
  // matched without regard to case); GetSetting, SaveSetting and
  // DeleteSetting route them to the secret path.
  static bool IsSecretName(const QString& section, const QString& key);

  // The secret path, for any value that holds a password: kept in the
  // desktop's secret service; while none answers, in the store (logged once).
  QString GetSecretSetting(const QString& section, const QString& key, const QString& defaultValue) const;
  bool SaveSecretSetting(const QString& section, const QString& key, const QString& value);
  bool DeleteSecretSetting(const QString& section, const QString& key);

  // The store's file.
  QString StorePath() const { return registry_->path(); }
  // How long a call waits for another program's lock (milliseconds).
  void SetLockWait(int ms) { lockWaitMs_ = ms; }
  // The start: the whole key read into the copy.  None when the store
  // answered (or holds nothing yet); Busy while another program holds it.
  platform::StoreTrouble ReadStore();
  // The start: whether the store can be written at all; another program's
  // lock is no reason here (None, ReadOnly, CannotOpen, Failed); detail:
  // SQLite's or the system's words for it.
  platform::StoreTrouble CheckWritable(QString* detail = nullptr);
  // Why the last write did not reach the store (None when it did), and
  // SQLite's or the system's words for it.
  platform::StoreTrouble LastTrouble() const { return trouble_; }
  QString LastTroubleDetail() const { return troubleDetail_; }
  // What the status line says of them: which settings and why; empty when none.
  QString UnsavedText() const;
  // The status line's word on the settings: those not saved yet, and those
  // kept that another program changed since (until they are saved again);
  // empty when none.
  QString StatusWord() const;
  // Says them in the log again (the start empties the log after its first write).
  void LogUnsaved() const;
  // The last try, at the exit (it waits kExitWaitMs at most); what still
  // cannot be written is logged, each setting by name, and given up.  When
  // the log cannot take that either (a full disk), the words for a box that
  // names them; else empty.
  QString SaveUnsavedAtExit();
  // What the exit of the run that wrote the log could not save (it logged
  // it): the words for the user, which name the settings and say that they
  // need setting again, and the settings as "section\name"; empty words
  // when it saved everything.
  struct NotSaved {
    QString words;
    QStringList values;
  };
  static NotSaved NotSavedAtLastEnd(const QByteArray& log);
  // Says that in the log, and keeps it for the main window, which says it
  // once in a note of its own (NotSavedAtLastEndNote), until those settings
  // are saved.
  void SayNotSavedAtLastEnd(const NotSaved& notSaved);
  // Those words while any of those settings is still to be saved; empty after.
  QString NotSavedAtLastEndNote() const { return notSavedAtLastEnd_.words; }
  // The words for why the store did not take a value.
  static QString TroubleText(platform::StoreTrouble trouble);

 private:
  friend class SettingsBatch;
  // A value to set, or without one to delete, under a key path.
  struct Change {
    QString section;
    QString keyPath;
    QString name;
    std::optional<QString> value;
    // What this program last read or wrote of the value before the change
    // (nullopt inside: no value); nullopt when it never read it.
    std::optional<std::optional<platform::RegValue>> base{};
    // The store did not take it when it was saved: later it is written only
    // over its base.
    bool kept = false;
  };

  QString GetKeyPath(const QString& section) const;
  QString SecretKey(const QString& section, const QString& key) const;
  std::optional<QString> ReadPlain(const QString& section, const QString& key) const;
  bool SavePlain(const QString& section, const QString& key, const QString& value);
  bool DeletePlain(const QString& section, const QString& key);
  void NoteSecretFallback() const;

  // Into the open batch, or written now with what is kept.
  bool Store(Change change, bool* changed = nullptr);
  // What is kept and more, in one transaction; what the store does not
  // take stays kept, is said and tried again.  changed: whether the last
  // of more changed the store.
  bool WriteKept(std::vector<Change> more, int waitMs, bool* changed = nullptr);
  // A change into what is kept, in place of an earlier one of the same value.
  void Keep(Change change);
  // What this program last read or wrote of a value; nullopt when it never did.
  std::optional<std::optional<platform::RegValue>> Known(const QString& keyPath, const QString& name) const;
  void RetryLater();
  void Say();
  void Unsay(const std::vector<const Change*>& written);
  // The status line's word as it stands now.
  void ShowWord();
  // These values of this run's saves are in the store: what the last run's
  // end could not save of them is said no more.
  void Settle(const std::vector<const Change*>& saved);
  // What is said of the values another program changed since they were kept.
  QString PassedOverText() const;
  // The settings, as the windows show them: fit for the status line
  // (counted by window when they are many), or each of them (the log).
  static QString Naming(const std::vector<const Change*>& changes, bool fit);
  std::vector<const Change*> Unsaved() const;
  // For the log: the store's file, and SQLite's words for the failure.
  QString StoreNote() const;
  const Change* Pending(const QString& keyPath, const QString& name) const;
  platform::StoreTrouble LoadCopy(int waitMs) const;
  void OpenBatch() { ++batchDepth_; }
  bool CloseBatch();

  QString productName_;
  QString company_;
  QString appName_;
  platform::Registry* registry_;
  platform::SecretStore* secrets_;
  int lockWaitMs_ = platform::Registry::kLockWaitMs;

  std::vector<Change> unsaved_;  // kept: not in the store yet
  std::vector<Change> batch_;    // the open batch's
  int batchDepth_ = 0;
  platform::StoreTrouble trouble_ = platform::StoreTrouble::None;
  QString troubleDetail_;
  platform::StoreTrouble saidTrouble_ = platform::StoreTrouble::None;
  QStringList saidNames_;
  // Kept values another program changed before the store took them: said
  // until the user saves them again.
  std::vector<Change> passedOver_;
  // What the last run's end could not save: its words, until those values are saved.
  NotSaved notSavedAtLastEnd_;
  QString shownWord_;  // the status line's word, as last said
  std::unique_ptr<QTimer> retry_;
  // What this program last read or wrote, by folded key path and name;
  // nullopt: known to be missing.
  mutable std::map<QString, std::optional<platform::RegValue>> copy_;
  mutable bool copyLoaded_ = false;
  mutable std::chrono::steady_clock::time_point quietUntil_{};
};

// The saves of one window's save, written to the store together, in one
// transaction, when the batch ends (at the latest when it goes).  Batches
// nest: the outermost one writes.
class SettingsBatch {
 public:
  explicit SettingsBatch(CRegSettings& settings) : settings_(settings) { settings_.OpenBatch(); }
  ~SettingsBatch() {
    if (!ended_) End();
  }
  SettingsBatch(const SettingsBatch&) = delete;
  SettingsBatch& operator=(const SettingsBatch&) = delete;
  // True when the batch's values are in the store; else they are kept, said and tried again.
  bool End() {
    if (ended_) return true;
    ended_ = true;
    return settings_.CloseBatch();
  }

 private:
  CRegSettings& settings_;
  bool ended_ = false;
};
