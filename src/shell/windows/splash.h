#pragma once
// frmSplash: the start-up picture with the owner's name and the version.

#include <QWidget>

class QLabel;

class SplashWindow : public QWidget {
 public:
  SplashWindow();
  void SetOwner(const QString& name);

 private:
  QLabel* Image1;
  QLabel* lblName;
  QLabel* lblVersion;
};
