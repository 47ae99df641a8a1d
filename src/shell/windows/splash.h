#pragma once
// frmSplash: the start-up picture with the owner's name and the version.

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

class SplashWindow : public QWidget {
 public:
  SplashWindow();
  void SetOwner(const QString& name);
  // What the start says of the settings store (another program holds it); empty: nothing.
  void SetStoreWord(const QString& word);
  // While the start waits for the settings store: its word, and the user
  // may end the start there (the Quit button, Escape, the window's close),
  // which calls quit.  The splash is then a window of its own that the
  // desktop gives the keyboard to and a close button.
  void SetWaiting(const QString& word, std::function<void()> quit);
  void EndWaiting();
  // Shows galecrest.jpg of the program folder; without it the splash has no
  // picture.  Loaded as the splash shows, once the run's log has begun (it
  // starts empty at every start), so that one that cannot be read is logged.
  void LoadPicture();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* Image1;
  QLabel* lblName;
  QLabel* lblVersion;
  QLabel* lblStore;
  QPushButton* cmdQuit;
  std::function<void()> quit_;  // set while the start waits
};
