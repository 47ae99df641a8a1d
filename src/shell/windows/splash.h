#pragma once
// frmSplash: the start-up picture with the owner's name and the version.

#include <QWidget>

class QLabel;

class SplashWindow : public QWidget {
 public:
  SplashWindow();
  void SetOwner(const QString& name);
  // What the start says of the settings store (another program holds it); empty: nothing.
  void SetStoreWord(const QString& word);
  // Shows galecrest.jpg of the program folder; without it the splash has no
  // picture.  Loaded as the splash shows, once the run's log has begun (it
  // starts empty at every start), so that one that cannot be read is logged.
  void LoadPicture();

 private:
  QLabel* Image1;
  QLabel* lblName;
  QLabel* lblVersion;
  QLabel* lblStore;
};
