#pragma once
// frmOpenMessage: a small top-most note with "Do not show this message in
// the future" and OK.  One window shared by every caller; OK stores the
// box ("1" ticked, "0" not) under the value name the caller gives.

#include <QDialog>

class CRegSettings;
class QCheckBox;
class QLabel;
class QPushButton;

class OpenMessageWindow : public QDialog {
 public:
  // The shared window, loaded on first use.
  static OpenMessageWindow& Instance(CRegSettings& settings);
  static OpenMessageWindow* Loaded();

  // The caller's contract: show the note only while its value reads as 0.
  static bool ShouldShow(CRegSettings& settings, const QString& key);
  // Sets the note, the caption and the value name, and shows the window modeless.
  void ShowNote(const QString& note, const QString& key,
                const QString& caption = QStringLiteral("Welcome to Galecrest"));

  QLabel* lblMessage;
  QCheckBox* chkMessage;
  QPushButton* cmdOK;
  QString MessageKey;

 private:
  explicit OpenMessageWindow(CRegSettings& settings);
  ~OpenMessageWindow() override;
  void Ok();
  CRegSettings& settings_;
};
