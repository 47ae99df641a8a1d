/*
 * Keeps one process-wide table that maps each Command to at most one handler taking an index.
 * Installing or removing a handler emits changed, and Run calls the handler when one is present.
 * ProductItemNames supplies the names whose positions the StoredProduct index refers to.
 */
#include "commands.h"

CommandTable& CommandTable::Instance() {
  static CommandTable table;
  return table;
}

void CommandTable::Install(Command command, Handler handler) {
  // The enum value is the array index; kCommandCount sizes the array to cover every command.
  handlers_[size_t(command)] = std::move(handler);
  emit changed(command);
}

// Installs an empty handler, so Installed turns false and changed is still emitted.
void CommandTable::Remove(Command command) { Install(command, {}); }

bool CommandTable::Installed(Command command) const { return bool(handlers_[size_t(command)]); }

bool CommandTable::Run(Command command, int index) {
  // A copy: the handler may replace itself.
  const Handler handler = handlers_[size_t(command)];
  if (!handler) return false;
  handler(index);
  return true;
}

const QStringList& ProductItemNames() {
  // Built once on first use; the StoredProduct index is a position in this list.
  static const QStringList names = {
      QStringLiteral("mnuWW"),         QStringLiteral("mnuWWPub"),     QStringLiteral("mnuWWStatus"),
      QStringLiteral("mnuWWPrelim"),   QStringLiteral("mnuDisc"),      QStringLiteral("mnuSWODY1T"),
      QStringLiteral("mnuSWODY1G"),    QStringLiteral("mnuSWODY1GPT"), QStringLiteral("mnuSWODY1GPW"),
      QStringLiteral("mnuSWODY1GPH"),  QStringLiteral("mnuSWODY2T"),   QStringLiteral("mnuSWODY2G"),
      QStringLiteral("mnuSWODY2GP"),   QStringLiteral("mnuSWODY3T"),   QStringLiteral("mnuSWODY3G"),
      QStringLiteral("mnuSWODY3GP"),   QStringLiteral("mnuPublicSWO"), QStringLiteral("mnuSPCSevere"),
      QStringLiteral("mnuSPCSevereG"), QStringLiteral("mnuATLBul"),    QStringLiteral("mnuATLFcst"),
      QStringLiteral("mnuATLDisc"),    QStringLiteral("mnuATLStrike"), QStringLiteral("mnuATLTWO"),
      QStringLiteral("mnuATLTWD"),     QStringLiteral("mnuEPACBul"),   QStringLiteral("mnuEPACFcst"),
      QStringLiteral("mnuEPACDisc"),   QStringLiteral("mnuEPACTWO"),   QStringLiteral("mnuEPACTWD")};
  return names;
}
