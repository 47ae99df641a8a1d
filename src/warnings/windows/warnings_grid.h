#pragma once
// The warnings grid on the "Bulletins" tab: the view of ActiveWarningsModel
// (no header row, wrapped text, rows as high as their text), the column
// titles above it, open on double click or Enter, the Remove button, and the local
// storm-report box.

#include <QObject>
#include <QPersistentModelIndex>
#include <QString>
#include <optional>

#include "shell/windows/main_window.h"
#include "warnings/warning_lists.h"

class QModelIndex;

class WarningsGridView : public QObject, public WarningsView {
 public:
  explicit WarningsGridView(const BulletinsTab& tab);
  ~WarningsGridView() override;

  // WarningsView.
  void ShowStormReports(const QString& text) override;
  void RemoveSelected() override;

  // A click in the grid: Remove is ready for the chosen row.
  void Click();
  // A double click, or Enter on the chosen row: the row's product in a text
  // window of its own.
  void DoubleClick(const QModelIndex& index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Rebuilt();
  // Rows first to last as high as their wrapped text.
  void FitRows(int first, int last);
  // Rows coming and going: the row at the top of the grid stays there
  // (unless the grid shows the top of the list, where new rows appear).
  void KeepPlace();
  void BackInPlace();
  int ColumnPixels(int column) const;
  BulletinsTab tab_;
  QPersistentModelIndex top_;            // the row at the top while rows come and go
  std::optional<QString> shownReports_;  // the storm-report box's text as last set
};

// The main window's Bulletins tab is taken over by the grid when it is
// built; printing goes to the program's printer; the alerts (mail, sound,
// crawlers) are installed.
void InstallWarningsWindows();
