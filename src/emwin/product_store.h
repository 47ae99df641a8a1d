#pragma once
// The EMWIN product store: good data blocks assembled into product files,
// one per transmission, with part maps in EMWINIngest/track/, the newest
// version in the store folder under the upper-cased name and older ones as
// "1_" ... prefixed copies, and compressed products unpacked beside them.
//
// A product is assembled in memory until it is whole (a crash loses only
// the transmissions being received; the broadcast repeats them).  A whole
// product is written beside the store folder's files, in its hidden ".new"
// folder, and put in place by a rename once it is on the disk, so a stored
// file is always whole.  The products completed in one batch of packets are
// flushed to the disk together, then renamed in place together; only then
// are they reported stored and their part maps marked complete.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <utility>
#include <vector>

// What the store shows: the status text and the recent-products list.
class StoreView {
 public:
  virtual ~StoreView() = default;
  virtual void Status(const QString& text) { (void)text; }
  virtual void ProductStored(const QString& name) { (void)name; }
};

class ProductStore {
 public:
  explicit ProductStore(StoreView* view = nullptr) : view_(view) {}
  ~ProductStore();
  ProductStore(const ProductStore&) = delete;
  ProductStore& operator=(const ProductStore&) = delete;
  void SetView(StoreView* view) { view_ = view; }

  // FileStore: one good block of a transmission, into folder (the text or
  // the graphics store), as the packet arrived (NUL bytes included).  Parts
  // are taken in order, each once.  Outside a batch a completed product is
  // stored and reported before this returns.
  void FileStore(const QByteArray& block, const QString& name, const QString& date, int part, int total,
                 const QString& folder);

  // A batch of packets: the products completed between BeginBatch and
  // EndBatch are synced, put in place and reported at EndBatch.
  void BeginBatch() { ++batchDepth_; }
  void EndBatch();

  static QString TrackFolder();  // program folder/EMWINIngest/track/

 private:
  // A transmission as far as it got: "N" + date + flags in the part map, or
  // complete ("Y" + date).
  struct Assembly {
    QString date;
    QString flags;  // one per part, "*" received, "-" missing; empty: nothing being received
    QByteArray data;
    bool complete = false;
  };
  // A file written to the disk but not yet synced and renamed in place.
  struct Staged {
    QString folder, name;  // the file's place: folder + name
    QString temp;          // where it is written
    int fd = -1;
    bool versioned = false;  // a product: older versions move up first, reported stored when in place
    QString date;            // a product's file date
    QString archive;         // a member's archive
  };

  Assembly& AssemblyOf(const QString& name);
  void Take(const QByteArray& block, const QString& name, const QString& date, int part, int total,
            const QString& folder);
  // A whole transmission's data stored: the file staged, archives unpacked.
  void Complete(const QString& name, const QString& date, QByteArray data, const QString& folder);
  // A text product whose data is a zip: the product's text taken from it.
  void CompleteZippedText(const QString& name, const QString& date, const QByteArray& data, const QString& folder);
  // The assembly of a product that could not be stored: a repeat may store it.
  void NotStored(const QString& name, const QString& date);
  // The same, logged with why (error: the system's error number, or 0).
  void NotStoredFor(const QString& name, const QString& date, int error);
  // A staging folder emptied of what a kill left there, once per store
  // before its first use.
  void Sweep(const QString& staging);
  // Writes bytes for folder + name into the staging folder and gives where
  // (empty when they could not be written, with the system's error number
  // in error).  A product (versioned) is reported under its name once in
  // place, a member of archive is not.
  QString Stage(const QString& folder, const QString& name, const QByteArray& bytes, bool versioned,
                const QString& date = QString(), const QString& archive = QString(), int* error = nullptr);
  // The archive at path unpacked in folder's compress/ working folder: the
  // members' upper-cased names and bytes, by name; diskFull tells whether
  // the unpacking ran out of space.
  QList<std::pair<QString, QByteArray>> Unpack(const QString& path, const QString& folder, const QString& name,
                                               bool* diskFull = nullptr);
  // A member placed as unpacked members are: text into the text folder, the
  // rest beside the archive.
  void StageMember(const QString& folder, const QString& member, const QByteArray& bytes, const QString& archive);
  // The staged files synced, put in place, reported; the part maps written.
  void Commit();
  bool Version(const QString& folder, const QString& name);
  void MarkMap(const QString& name, const QString& line) { maps_.insert(name, line); }
  void Status(const QString& text);
  void Failed(const QString& what, const QString& name);

  StoreView* view_;
  int batchDepth_ = 0;
  QHash<QString, Assembly> assemblies_;
  std::vector<Staged> staged_;
  QHash<QString, int> stagedPaths_;  // how many times each place is staged
  QSet<QString> swept_;              // the staging folders swept
  // Part maps changed since the last commit: name -> line (null: removed).
  QHash<QString, QString> maps_;
};
