#include "message_box.h"

#include <QtGlobal>

namespace platform {

namespace {
MessageHandler& handler() {
  static MessageHandler h;
  return h;
}
}  // namespace

void setMessageHandler(MessageHandler h) { handler() = std::move(h); }

void showMessage(const QString& text, const QString& title, MsgIcon icon) {
  if (handler()) {
    handler()(text, title, icon);
    return;
  }
  qWarning("%s: %s", qPrintable(title), qPrintable(text));
}

}  // namespace platform
