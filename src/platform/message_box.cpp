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

namespace platform {

namespace {
QuestionHandler& questionHandler() {
  static QuestionHandler h;
  return h;
}
}  // namespace

void setQuestionHandler(QuestionHandler h) { questionHandler() = std::move(h); }

bool askYesNo(const QString& text, const QString& title) {
  if (questionHandler()) return questionHandler()(text, title);
  qWarning("%s: %s (answered No)", qPrintable(title), qPrintable(text));
  return false;
}

}  // namespace platform
