#include "active_warnings_model.h"

const QStringList& ActiveWarningsModel::Titles() {
  static const QStringList titles = {QStringLiteral("Product Type"), QStringLiteral("State(s)"),
                                     QStringLiteral("Counties/Areas Affected"), QStringLiteral("Valid Until")};
  return titles;
}

ActiveWarningsModel& ActiveWarningsModel::Instance() {
  static ActiveWarningsModel model;
  return model;
}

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

bool ActiveWarningsModel::RemoveRow(int r) {
  if (r < 0 || r >= int(ActiveWarningList.size())) return false;
  beginRemoveRows(QModelIndex(), r, r);
  ActiveWarningList.erase(ActiveWarningList.begin() + r);
  endRemoveRows();
  return true;
}
