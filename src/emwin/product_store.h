#pragma once
// The EMWIN product store: good data blocks assembled into product files,
// one per transmission, with part maps in EMWINIngest/track/, the newest
// version in the store folder under the upper-cased name and older ones as
// "1_" ... prefixed copies, and compressed products unpacked beside them.

#include <QByteArray>
#include <QString>
#include <functional>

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
  void SetView(StoreView* view) { view_ = view; }

  // FileStore: one good block of a transmission, into folder (the text or
  // the graphics store).  Parts are taken in order, each once.
  void FileStore(const QByteArray& block, const QString& name, const QString& date, int part, int total,
                 const QString& folder);

  // Version: older versions moved up, the assembled file made the newest.
  bool Version(const QString& folder, const QString& name, const QString& assembled);
  // EMWINUnzip: the stored archive unpacked; text members (.TXT, .HTM) into
  // the text folder, the rest beside the archive, names upper-cased.
  void Unzip(const QString& folder, const QString& name);

  static QString TrackFolder();  // program folder/EMWINIngest/track/
  static QString TempFolder();   // program folder/EMWINIngest/track/temp/

 private:
  void Status(const QString& text);
  StoreView* view_;
};

// Replaces path whole: a temporary file in its folder renamed over it.
bool ReplaceFile(const QString& path, const QByteArray& bytes);
