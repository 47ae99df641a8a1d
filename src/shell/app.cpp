#include "app.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>

#include "platform/message_box.h"
#include "platform/program_folder.h"
#include "shell/reg_settings.h"

CRegSettings* gSettings = nullptr;

namespace {

void ShowMessageBox(const QString& text, const QString& title, platform::MsgIcon icon) {
  QMessageBox::Icon qtIcon = QMessageBox::Information;
  switch (icon) {
    case platform::MsgIcon::Information: qtIcon = QMessageBox::Information; break;
    case platform::MsgIcon::Exclamation: qtIcon = QMessageBox::Warning; break;
    case platform::MsgIcon::Critical: qtIcon = QMessageBox::Critical; break;
    case platform::MsgIcon::Question: qtIcon = QMessageBox::Question; break;
  }
  QMessageBox box(qtIcon, title, text, QMessageBox::Ok);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}

}  // namespace

int RunGalecrest(QApplication& app) {
  app.setApplicationName(QStringLiteral("Galecrest"));
  app.setApplicationVersion(QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision));
  platform::setMessageHandler(ShowMessageBox);

  CRegSettings settings;
  settings.SetCompany(QStringLiteral("Kestrelon Inc"));
  settings.SetAppName(QStringLiteral("Galecrest"));
  gSettings = &settings;

  platform::installShippedData();

  QMainWindow window;
  window.setWindowTitle(QStringLiteral(" Galecrest V%1.%2").arg(kVersionMajor).arg(kVersionMinor));
  window.resize(800, 600);
  window.show();
  const int rc = app.exec();
  gSettings = nullptr;
  return rc;
}
