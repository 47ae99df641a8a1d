/*
 * Routes each message box and question to a handler the program installs, each handler kept in its
 * own function-local static. Without a handler, messages go to qWarning and questions answer No or
 * Cancel. A modeless message with no handler of its own falls back to the blocking showMessage.
 * askYesNoAsync turns its handler's answer callback into an awaited future through a shared
 * promise.
 */
#include "message_box.h"

#include <QFuture>
#include <QPromise>
#include <QtGlobal>
#include <memory>

#include <QCoroFuture>

namespace platform {

namespace {
// Made on first call, so a handler set during static initialisation of another file still finds it
// constructed.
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

namespace platform {

namespace {
MessageHandler& modelessHandler() {
  static MessageHandler h;
  return h;
}
AsyncQuestionHandler& asyncQuestionHandler() {
  static AsyncQuestionHandler h;
  return h;
}
}  // namespace

void setModelessMessageHandler(MessageHandler h) { modelessHandler() = std::move(h); }

namespace {
ChoiceHandler& choiceHandler() {
  static ChoiceHandler h;
  return h;
}
}  // namespace

void setChoiceHandler(ChoiceHandler h) { choiceHandler() = std::move(h); }

Answer askChoice(const QString& text, const QString& title, Buttons buttons, MsgIcon icon) {
  if (choiceHandler()) return choiceHandler()(text, title, buttons, icon);
  qWarning("%s: %s (answered Cancel)", qPrintable(title), qPrintable(text));
  return Answer::Cancel;
}

void showMessageModeless(const QString& text, const QString& title, MsgIcon icon) {
  if (modelessHandler()) {
    modelessHandler()(text, title, icon);
    return;
  }
  // Without a modeless handler the blocking handler shows the message, or else the warning log
  // takes it.
  showMessage(text, title, icon);
}

void setAsyncQuestionHandler(AsyncQuestionHandler h) { asyncQuestionHandler() = std::move(h); }

QCoro::Task<bool> askYesNoAsync(QString text, QString title) {
  // Without an async handler the blocking askYesNo answers at once, which gives No when no
  // question handler is installed either.
  if (!asyncQuestionHandler()) co_return askYesNo(text, title);
  auto promise = std::make_shared<QPromise<bool>>();
  QFuture<bool> future = promise->future();
  promise->start();
  asyncQuestionHandler()(text, title, [promise](bool yes) {
    // A handler that calls the answer twice gets only its first answer taken.
    if (promise->future().isFinished()) return;
    promise->addResult(yes);
    promise->finish();
  });
  // Dropping the last answer callback unanswered cancels the future.
  promise.reset();
  co_await future;
  // A cancelled future, or one finished without a result, counts as No.
  co_return !future.isCanceled() && future.resultCount() > 0 && future.result();
}

}  // namespace platform
