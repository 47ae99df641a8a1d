/*
 * A single note window with a "do not show again" box. Instance builds it on first use and Loaded
 * returns it without building one. ShowNote fills the text and caption, remembers the setting key
 * and shows the window without blocking. OK saves the box's state to that key and closes the
 * window, which deletes it, so the next Instance builds a fresh one.
 */
#include "open_message.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/reg_settings.h"
#include "shell/settings_schema.h"
#include "shell/windows/object_names.h"

namespace {
// Null until the first Instance call and again once the window is deleted.
OpenMessageWindow* gOpenMessage = nullptr;
}

OpenMessageWindow& OpenMessageWindow::Instance(CRegSettings& settings) {
  if (!gOpenMessage) gOpenMessage = new OpenMessageWindow(settings);
  return *gOpenMessage;
}

OpenMessageWindow* OpenMessageWindow::Loaded() { return gOpenMessage; }

// The note is due while its key reads as zero; OK with the box ticked saves "1", which stops it.
bool OpenMessageWindow::ShouldShow(const CRegSettings& settings, const setting::Key& key) {
  return setting::IsZero(settings, key);
}

OpenMessageWindow::OpenMessageWindow(CRegSettings& settings) : settings_(settings) {
  setObjectName(QStringLiteral("frmOpenMessage"));
  // Closing in Ok deletes the window, and the destructor clears gOpenMessage.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowTitle(QStringLiteral("Welcome to Galecrest"));
  auto* layout = new QVBoxLayout(this);
  lblMessage = new QLabel;
  lblMessage->setWordWrap(true);
  lblMessage->setMinimumWidth(360);
  chkMessage = new QCheckBox(QStringLiteral("Do not show this message in the future"));
  cmdOK = new QPushButton(QStringLiteral("OK"));
  SetObjectNames({{lblMessage, "lblMessage"}, {chkMessage, "chkMessage"}, {cmdOK, "cmdOK"}});
  layout->addWidget(lblMessage);
  layout->addWidget(chkMessage);
  layout->addWidget(cmdOK, 0, Qt::AlignRight);
  connect(cmdOK, &QPushButton::clicked, this, &OpenMessageWindow::Ok);
}

OpenMessageWindow::~OpenMessageWindow() {
  if (gOpenMessage == this) gOpenMessage = nullptr;
}

void OpenMessageWindow::ShowNote(const QString& note, const setting::Key& key, const QString& caption) {
  lblMessage->setText(note);
  setWindowTitle(caption);
  // Only the key's address is kept, so the key must outlive the window.
  messageKey_ = &key;
  setModal(false);
  show();
  raise();
}

void OpenMessageWindow::Ok() {
  // Without a prior ShowNote there is no key, and OK just closes.
  if (messageKey_)
    setting::Save(settings_, *messageKey_, chkMessage->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  close();
}
