#pragma once
// Message boxes raised by plain classes.  The program installs a handler
// that shows a real dialog; without one the text goes to the diagnostic
// output, so the classes run unattended and in tests.

#include <QString>
#include <functional>

namespace platform {

enum class MsgIcon { Information, Exclamation, Critical, Question };

using MessageHandler = std::function<void(const QString& text, const QString& title, MsgIcon icon)>;

void setMessageHandler(MessageHandler handler);  // an empty handler restores the default
void showMessage(const QString& text, const QString& title, MsgIcon icon = MsgIcon::Information);

// A question with Yes and No; true for Yes.  Without a handler the answer is No.
using QuestionHandler = std::function<bool(const QString& text, const QString& title)>;
void setQuestionHandler(QuestionHandler handler);
bool askYesNo(const QString& text, const QString& title);

}  // namespace platform
