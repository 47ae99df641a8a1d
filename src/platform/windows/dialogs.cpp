/*
 * Installs Qt message boxes behind the program's message hooks: a blocking message, a blocking
 * yes/no question, a blocking choice among button sets, a non-blocking message and a non-blocking
 * question answered through a callback. Every box shows its text as plain text and asks to stay on
 * top. The non-blocking boxes are heap-allocated, delete themselves on close and carry an object
 * name by which they can be told apart among the top-level widgets.
 */
#include "dialogs.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/message_box.h"

namespace platform {

namespace {

QMessageBox::Icon QtIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Information:
      return QMessageBox::Information;
    case MsgIcon::Exclamation:
      return QMessageBox::Warning;
    case MsgIcon::Critical:
      return QMessageBox::Critical;
    case MsgIcon::Question:
      return QMessageBox::Question;
    case MsgIcon::NoIcon:
      return QMessageBox::NoIcon;
  }
  // Reached only for a value outside the enumerators handled above.
  return QMessageBox::NoIcon;
}

}  // namespace

void installDesktopDialogs() {
  setMessageHandler([](const QString& text, const QString& title, MsgIcon icon) {
    QMessageBox box(QtIcon(icon), title, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);  // messages may quote files and server replies
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
  });
  setQuestionHandler([](const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    return box.exec() == QMessageBox::Yes;
  });
  setChoiceHandler([](const QString& text, const QString& title, Buttons buttons, MsgIcon icon) {
    // Ok and Cancel is the set for OkCancel, which the switch leaves unchanged.
    QMessageBox::StandardButtons shown = QMessageBox::Ok | QMessageBox::Cancel;
    QMessageBox::StandardButton byDefault = QMessageBox::NoButton;
    switch (buttons) {
      case Buttons::YesNoCancel:
        shown = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
      case Buttons::YesNo:
        shown = QMessageBox::Yes | QMessageBox::No;
        break;
      case Buttons::NoYes:
        shown = QMessageBox::Yes | QMessageBox::No;
        byDefault = QMessageBox::No;
        break;
      case Buttons::SaveDiscardCancel:
        shown = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
        byDefault = QMessageBox::Cancel;
        break;
      case Buttons::OkCancel:
        break;
    }
    QMessageBox box(QtIcon(icon), title, text, shown);
    // NoButton leaves the choice of default to Qt.
    if (byDefault != QMessageBox::NoButton) box.setDefaultButton(byDefault);
    box.setTextFormat(Qt::PlainText);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Save counts as Yes and Discard as No; any other result, Cancel included, counts as Cancel.
    switch (box.exec()) {
      case QMessageBox::Yes:
      case QMessageBox::Save:
        return Answer::Yes;
      case QMessageBox::No:
      case QMessageBox::Discard:
        return Answer::No;
      case QMessageBox::Ok:
        return Answer::Ok;
      default:
        return Answer::Cancel;
    }
  });
  setModelessMessageHandler([](const QString& text, const QString& title, MsgIcon icon) {
    // The same message still open is not opened again beside it (a refresh
    // or a check that meets the same fault on every tick): it comes to the
    // front.
    for (QWidget* top : QApplication::topLevelWidgets()) {
      // Only boxes this handler made carry the name "modelessMessage", so other boxes and the
      // awaited questions are never matched.
      auto* open = qobject_cast<QMessageBox*>(top);
      if (open && open->objectName() == QLatin1String("modelessMessage") && open->isVisible() &&
          open->windowTitle() == title && open->text() == text) {
        open->raise();
        return;
      }
    }
    auto* box = new QMessageBox(QtIcon(icon), title, text, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("modelessMessage"));
    box->setTextFormat(Qt::PlainText);
    // The box has no parent; deleting itself on close is what frees it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setModal(false);
    box->show();
  });
  setAsyncQuestionHandler([](const QString& text, const QString& title, std::function<void(bool)> answer) {
    auto* box = new QMessageBox(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
    box->setObjectName(QStringLiteral("awaitedQuestion"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setModal(false);
    // The box is the connection's context, so the callback goes with it; it runs when the box
    // finishes, with true only for Yes.
    QObject::connect(box, &QMessageBox::finished, box,
                     [answer = std::move(answer)](int result) { answer(result == QMessageBox::Yes); });
    box->show();
  });
}

}  // namespace platform
