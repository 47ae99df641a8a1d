#include "warning_lists.h"

#include <QDir>
#include <QFile>

#include "platform/text_file.h"
#include "shell/main_frame.h"
#include "shell/program_state.h"
#include "warnings/active_warnings_model.h"
#include "warnings/event_endings.h"
#include "warnings/product_expiry.h"
#include "warnings/product_intake.h"
#include "warnings/warnings_store.h"

WarningList ActiveWarningList;
WarningList IncomingWarningList;

namespace {

class NoView : public WarningsView {
 public:
  void ShowStormReports(const QString&) override {}
  void RemoveSelected() override {}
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
  const LocationMatcher matcher(gLocationSet);
  for (const QString& name : dir.entryList({QStringLiteral("*LSR*.TXT")}, QDir::Files, QDir::Name)) {
    const QString path = dir.filePath(name);
    const ProductExpiry read = ReadProductExpiry(path);
    if (read.expiry <= utcNow) {
      QFile::remove(path);
      continue;
    }
    // A report for places the user does not watch is not shown.
    QStringList codes = read.ugc.codes;
    if (matcher.Match(codes)) files << path;
  }
  return files;
}

QString StormReportPanelText(const QStringList& files) {
  const QString stars = QString(70, QLatin1Char('*')) + QStringLiteral("\r\n");
  QString panel;
  for (const QString& file : files) {
    const auto text = platform::readWholeFile(file);
    if (!text) continue;
    panel = QString::fromLatin1(*text) + stars + panel;
  }
  return panel;
}

void RebuildActiveList(Stamp utcNow) { RebuildActiveList(utcNow, {}); }

void RebuildActiveList(Stamp utcNow, const EventEndings& endings) {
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
  ApplyEventEndings(IncomingWarningList, endings);
  const bool any = !IncomingWarningList.empty();
  ActiveWarningsModel::Instance().Replace(std::move(IncomingWarningList));
  IncomingWarningList.clear();
  Frame().SetTrayImage(any ? MainImage::WarningsActive : MainImage::NoWarnings);
  View().ShowStormReports(StormReportPanelText(CurrentStormReports(utcNow)));
}
