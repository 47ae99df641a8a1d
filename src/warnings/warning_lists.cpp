#include "warning_lists.h"

#include <QDir>
#include <QFile>

#include "platform/text_file.h"
#include "shell/main_frame.h"
#include "warnings/product_expiry.h"
#include "warnings/warnings_store.h"

WarningList ActiveWarningList;
WarningList IncomingWarningList;

namespace {

class NoView : public WarningsView {
 public:
  void ShowWarnings(const WarningList&) override {}
  void ShowStormReports(const QStringList&) override {}
};

WarningsView*& CurrentView() {
  static NoView none;
  static WarningsView* view = &none;
  return view;
}

}  // namespace

WarningsView& View() { return *CurrentView(); }

void SetWarningsView(WarningsView* view) {
  static NoView none;
  CurrentView() = view ? view : &none;
}

QStringList CurrentStormReports(Stamp utcNow) {
  QStringList files;
  QDir dir(WarningsFolder());
  for (const QString& name : dir.entryList({QStringLiteral("*LSR*.TXT")}, QDir::Files, QDir::Name)) {
    const QString path = dir.filePath(name);
    if (GetProductExpiry(path) <= utcNow) {
      QFile::remove(path);
      continue;
    }
    files << path;
  }
  return files;
}

void RebuildActiveList(Stamp utcNow) {
  // Surviving rows of the active list follow the rows of this run.
  for (const WarningRow& row : ActiveWarningList) {
    bool ok = false;
    const Stamp expire = row.Expire.toLongLong(&ok);
    if (!ok || expire <= utcNow) {
      QFile::remove(row.Filename);
      continue;
    }
    const auto text = platform::readWholeFile(row.Filename);
    if (!text) continue;  // the file is gone
    if (!text->contains("LSR")) IncomingWarningList.push_back(row);
  }
  View().ShowWarnings(IncomingWarningList);
  Frame().SetTrayImage(IncomingWarningList.empty() ? MainImage::NoWarnings : MainImage::WarningsActive);
  ActiveWarningList = std::move(IncomingWarningList);
  IncomingWarningList.clear();
  View().ShowStormReports(CurrentStormReports(utcNow));
}
