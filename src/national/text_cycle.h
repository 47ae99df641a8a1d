#pragma once
// The national and tropical text cycles: one run fetches the group's
// products (the bundle into Incoming/, the EMWIN store, or one request per
// product from the backup server), names and dates each product of the
// checked alarm rows and stores the new ones in national/ or tropical/,
// hands each new one to the View items and the alerts, and at the end
// purges what has expired and plays the run's one sound.

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <optional>

#include "national/national_downloads.h"

// What a run hands over: the View items and purge of the stored products
// and the alerts of new products.  Until they are installed nothing happens.
class NationalSteps {
 public:
  virtual ~NationalSteps() = default;
  virtual void EnableNewProductItems(int row, const QString& storedPath) = 0;
  // The alerts of the row for a new product; true when the row's sound is
  // to be the run's sound.
  virtual QCoro::Task<bool> RaiseAlerts(int row, QString storedPath, QString archiveName) = 0;
  virtual void PurgeExpiredProducts(Group group) = 0;
  virtual void DisableMissingProductItems(Group group) = 0;
};
NationalSteps& Steps();
void SetNationalSteps(NationalSteps* steps);

// The local-only filter's test of a product text against the user's
// states: watches and discussions name a state as ST "Z000", the
// preliminary watch as a blank, ST and a blank, and the watch status report
// also by its county codes (ST "C" and three digits).  Other kinds always pass.
bool LocalMatch(const QString& storedName, const QString& text, const QStringList& states);

class TextCycles {
 public:
  static TextCycles& Instance();

  QCoro::Task<> SPCTDL();  // the national text cycle
  QCoro::Task<> TPCDL();   // the tropical cycle
  // The national text cycle, then the graphics cycle unless stopped;
  // dropped whole while a national text run is under way.
  QCoro::Task<> SPCDL();
  // The text runs' transfers (the pictures have theirs: PictureTransfer).
  CycleTransfer& TransferOf(Group group) { return group == Group::National ? national_ : tropical_; }
  bool Running(Group group) const { return running_[group == Group::National ? 0 : 1]; }

  // The graphics cycle that SPCDL runs after the text cycle, given what
  // the text cycle said of its failure (empty when it said none).
  void SetGraphicsCycle(QCoro::Task<> (*cycle)(QString)) { graphics_ = cycle; }
  // Forgets every product stored so far, the kept lists included (tests).
  void ForgetSession();
  // Forgets what the program holds in memory, as a new start of the
  // program does: the next runs read the kept lists again (tests).
  void StartAnew();

 private:
  enum class Outcome { Next, Timeout, Cancelled, Failed };
  // What ended a run before its end: the log entry's number and text, and
  // what the status line says.
  struct Ending {
    int number = 0;
    QString logged;
    QString said;
  };
  // One run; what it said of its failure on the status line (a file it
  // could not write, a stop, a request that timed out, a catalogue that
  // cannot be read), empty when it said none.  A run that a change of the
  // data source cancelled begins again.
  QCoro::Task<QString> Run(Group group);
  // One try of it: nullopt when a change of the data source cancelled it
  // (it gave back what it took, and said and logged nothing).
  QCoro::Task<std::optional<QString>> RunOnce(Group group);
  // writeFailure: set when a file of the product could not be written (its
  // download or copy into the work file: the product is skipped; its copy
  // into the store: the run ends).  timedOut: set with Outcome::Timeout.
  // notReceived: gains the product, and why, when its request got no reply
  // and the run goes on without it.
  QCoro::Task<Outcome> TakeProduct(Group group, int row, QString id, int* soundRow, QSet<QString>* seen,
                                   WriteFailure* writeFailure, Ending* timedOut, QStringList* notReceived);
  // The names of the group's products stored so far, read from the kept
  // list the first time; and the list written again.
  QSet<QString>& StoredNames(Group group);
  void KeepStoredNames(Group group);

  CycleTransfer national_, tropical_;
  bool running_[2] = {false, false};
  // The stored files' names, none new twice, also across the program's
  // runs: a product of rows 7 and 9 is stored whatever its expiry and
  // purged again, and must not come back as new while it is still served.
  QSet<QString> stored_[2];
  bool storedRead_[2] = {false, false};
  QCoro::Task<> (*graphics_)(QString) = nullptr;
};

// The kept list of a group's stored products: Incoming/KSPC.stored,
// Incoming/KTPC.stored, one stored file name a line.  A completed run keeps
// the names of the products it still found.
QString StoredListPath(Group group);
