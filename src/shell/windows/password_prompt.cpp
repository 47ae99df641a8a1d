/*
 * Turns a modal masked input box into the zip extraction's password callback.
 */
#include "password_prompt.h"

#include <QInputDialog>
#include <QLineEdit>

CGUnzipFiles::PasswordPrompt InteractivePasswordPrompt() {
  return [](const QString& prompt, const QString&) -> std::optional<QString> {
    bool ok = false;
    const QString text =
        QInputDialog::getText(nullptr, QStringLiteral("Galecrest"), prompt, QLineEdit::Password, QString(), &ok);
    // Cancel means no password; OK with nothing typed returns an empty string.
    if (!ok) return std::nullopt;
    return text;
  };
}
