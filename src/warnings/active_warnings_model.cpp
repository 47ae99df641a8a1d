/*
 * Presents ActiveWarningList as a flat four-column table for the one shared model that Instance
 * returns. The list changes only through Replace, Update and RemoveRow, and each wraps its change
 * in the matching begin/end notifications so that attached views stay in step. Update compares the
 * new list with the current one by Filename. It falls back to Replace whenever the new list is not
 * new rows followed by surviving old rows in their old order.
 */
#include "active_warnings_model.h"

#include <QHash>
#include <iterator>

const QStringList& ActiveWarningsModel::Titles() {
  static const QStringList titles = {QStringLiteral("Product Type"), QStringLiteral("State(s)"),
                                     QStringLiteral("Counties/Areas Affected"), QStringLiteral("Valid Until")};
  return titles;
}

ActiveWarningsModel& ActiveWarningsModel::Instance() {
  static ActiveWarningsModel model;
  return model;
}

// The number is split into red (low byte), green (next byte) and blue (third byte): "32768" gives
// (0, 128, 0). A text that is no number, or a negative value, gives black.
QColor GridColour(const QString& value) {
  bool ok = false;
  const qlonglong v = value.trimmed().toLongLong(&ok);
  if (!ok || v < 0) return QColor(Qt::black);
  return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

int ActiveWarningsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(ActiveWarningList.size());
}

int ActiveWarningsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

QVariant ActiveWarningsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(ActiveWarningList.size())) return QVariant();
  const WarningRow& row = ActiveWarningList[size_t(index.row())];
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      switch (column) {
        case kType:
          return row.WarningType;
        case kState:
          return row.State;
        case kArea:
          return row.Area;
        case kExpire:
          return row.EnglishExpire.trimmed();
      }
      return QVariant();
    case Qt::TextAlignmentRole:
      return column <= kState ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
      return column == kType ? GridColour(row.FG) : QColor(Qt::black);
    case Qt::BackgroundRole:
      return column == kType ? GridColour(row.BG) : QColor(Qt::white);
  }
  return QVariant();
}

void ActiveWarningsModel::Replace(WarningList list) {
  beginResetModel();
  ActiveWarningList = std::move(list);
  endResetModel();
}

void ActiveWarningsModel::Update(WarningList list) {
  WarningList& rows = ActiveWarningList;
  QHash<QString, int> at;
  at.reserve(qsizetype(rows.size()));
  for (int r = 0; r < int(rows.size()); ++r) {
    const QString& name = rows[size_t(r)].Filename;
    // Two current rows with one file name would make the name-to-row map ambiguous, so the whole
    // grid is reset instead.
    if (at.contains(name)) return Replace(std::move(list));  // rows of one file: drawn anew
    at.insert(name, r);
  }
  // The rows of the list that were there already follow its new rows, in
  // their old order.
  std::vector<bool> stays(rows.size(), false);
  // fresh ends as the index in list of the first row that is already present, and every entry
  // before it is new. Example: current rows A, B, C and list X, A, C give fresh 1, keep A and C,
  // and drop B.
  size_t fresh = list.size();  // the first row that was there already
  int previous = -1;
  for (size_t k = 0; k < list.size(); ++k) {
    const auto found = at.constFind(list[k].Filename);
    if (found == at.constEnd()) {
      if (fresh < k) return Replace(std::move(list));  // a new row below an old one
      continue;
    }
    // Surviving rows must appear once each and in their old relative order; anything else is
    // handled by a full reset rather than by moving rows.
    if (*found <= previous) return Replace(std::move(list));
    previous = *found;
    stays[size_t(*found)] = true;
    fresh = std::min(fresh, k);
  }
  // The rows that go, from the last.
  for (int r = int(rows.size()) - 1; r >= 0;) {
    if (stays[size_t(r)]) {
      --r;
      continue;
    }
    const int last = r;
    while (r >= 0 && !stays[size_t(r)]) --r;
    beginRemoveRows(QModelIndex(), r + 1, last);
    rows.erase(rows.begin() + (r + 1), rows.begin() + (last + 1));
    endRemoveRows();
  }
  // The rows that stay, with their new values (said once for each run of
  // changed rows).
  int changedFrom = -1;
  // The loop runs one step past the end so that a run of changed rows reaching the last row is
  // still signalled. After the removals, rows[i] pairs with list[fresh + i].
  for (size_t i = 0; i <= rows.size(); ++i) {
    const bool changed = i < rows.size() && !(rows[i] == list[fresh + i]);
    if (changed && changedFrom < 0) changedFrom = int(i);
    if (!changed && changedFrom >= 0) {
      emit dataChanged(index(changedFrom, 0), index(int(i) - 1, kExpire));
      changedFrom = -1;
    }
    if (i == rows.size()) break;
    WarningRow& next = list[fresh + i];
    if (changed) {
      rows[i] = std::move(next);
    } else {
      rows[i].file = std::move(next.file);
      rows[i].ended = std::move(next.ended);
    }
  }
  // The new rows, at the top.
  if (fresh > 0) {
    beginInsertRows(QModelIndex(), 0, int(fresh) - 1);
    rows.insert(rows.begin(), std::make_move_iterator(list.begin()),
                std::make_move_iterator(list.begin() + qsizetype(fresh)));
    endInsertRows();
  }
}

bool ActiveWarningsModel::RemoveRow(int r) {
  if (r < 0 || r >= int(ActiveWarningList.size())) return false;
  // Called before the row is erased, while the reference to it is still valid.
  NoteRowDeleted(ActiveWarningList[size_t(r)]);
  beginRemoveRows(QModelIndex(), r, r);
  ActiveWarningList.erase(ActiveWarningList.begin() + r);
  endRemoveRows();
  return true;
}
