#include "commands.h"

CommandTable& CommandTable::Instance() {
  static CommandTable table;
  return table;
}

void CommandTable::Install(Command command, Handler handler) {
  handlers_[size_t(command)] = std::move(handler);
  emit changed(command);
}

void CommandTable::Remove(Command command) { Install(command, {}); }

bool CommandTable::Installed(Command command) const { return bool(handlers_[size_t(command)]); }

bool CommandTable::Run(Command command, int index) {
  // A copy: the handler may replace itself.
  const Handler handler = handlers_[size_t(command)];
  if (!handler) return false;
  handler(index);
  return true;
}
