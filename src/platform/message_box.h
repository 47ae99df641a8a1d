#pragma once
// Message boxes raised by plain classes.  The program installs a handler
// that shows a real dialog; without one the text goes to the diagnostic
// output, so the classes run unattended and in tests.

#include <QString>
#include <functional>

#include <QCoroTask>

namespace platform {

enum class MsgIcon { Information, Exclamation, Critical, Question, NoIcon };

using MessageHandler = std::function<void(const QString& text, const QString& title, MsgIcon icon)>;

void setMessageHandler(MessageHandler handler);  // an empty handler restores the default
void showMessage(const QString& text, const QString& title, MsgIcon icon = MsgIcon::Information);

// A question with Yes and No; true for Yes.  Without a handler the answer is No.
using QuestionHandler = std::function<bool(const QString& text, const QString& title)>;
void setQuestionHandler(QuestionHandler handler);
bool askYesNo(const QString& text, const QString& title);

// A choice among buttons: Yes/No/Cancel, or OK/Cancel.  Without a handler
// the answer is Cancel.  NoYes asks Yes or No with No as the button that
// Enter presses (for a question whose Yes loses something); SaveDiscardCancel
// answers Yes for Save and No for Discard, with Cancel the button that Enter
// presses.
enum class Answer { Yes, No, Ok, Cancel };
enum class Buttons { YesNoCancel, OkCancel, YesNo, NoYes, SaveDiscardCancel };
using ChoiceHandler = std::function<Answer(const QString& text, const QString& title, Buttons buttons, MsgIcon icon)>;
void setChoiceHandler(ChoiceHandler handler);
Answer askChoice(const QString& text, const QString& title, Buttons buttons, MsgIcon icon = MsgIcon::Question);

// For tasks, which must not wait inside a box, and for whatever runs in the
// start-up or in a timer's tick: a message shown without waiting for its
// close (a message still open is not opened a second time beside itself),
// and a question whose answer the task awaits.  The program installs
// handlers that open boxes without a nested event loop; without them the
// blocking handlers above answer at once.
void setModelessMessageHandler(MessageHandler handler);
void showMessageModeless(const QString& text, const QString& title, MsgIcon icon = MsgIcon::Information);

using AsyncQuestionHandler =
    std::function<void(const QString& text, const QString& title, std::function<void(bool yes)> answer)>;
void setAsyncQuestionHandler(AsyncQuestionHandler handler);
// No when the box goes away unanswered.
QCoro::Task<bool> askYesNoAsync(QString text, QString title);

}  // namespace platform
