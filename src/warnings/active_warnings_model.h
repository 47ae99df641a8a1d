#pragma once
// The warnings grid's content: ActiveWarningList as a table of four
// columns (product type, states, areas, valid until), the first cell of a
// row in the row's own colours on its own background, the others white.
// The grid is its view; the rebuild and Remove change the list through it.

#include <QAbstractTableModel>
#include <QColor>
#include <vector>

#include "warnings/warning_lists.h"

class ActiveWarningsModel : public QAbstractTableModel {
 public:
  enum Column { kType = 0, kState = 1, kArea = 2, kExpire = 3 };
  // Column widths of the grid, in twips.
  static constexpr int kWidthsTwips[4] = {2000, 500, 4800, 1700};
  // The titles the label above the grid gives the columns.
  static const QStringList& Titles();

  // The program's one model.
  static ActiveWarningsModel& Instance();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // Makes list the new ActiveWarningList: the grid is drawn anew.
  void Replace(WarningList list);
  // Makes list the new ActiveWarningList by the rows that change: when list
  // is rows of its own followed by rows of the active list (by file name, in
  // their order), the other rows are removed, the changed ones changed and
  // the new ones inserted at the top, so that the grid keeps its selection
  // and lays out only those rows; otherwise as Replace.
  void Update(WarningList list);
  // Takes row r out of ActiveWarningList (its stored file stays), as the
  // user deleted it (NoteRowDeleted); false when there is no such row.
  bool RemoveRow(int r);
};

// A colour value of the grid (red + 256 x green + 65,536 x blue, in
// decimal) as a colour; black for a text that is no number.
QColor GridColour(const QString& value);
