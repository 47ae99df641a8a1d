#pragma once
// frmOpenMessage: a small top-most note with "Do not show this message in
// the future" and OK.  One window shared by every caller; OK stores the
// box ("1" ticked, "0" not) under the settings key the caller gives.

#include <QDialog>

class CRegSettings;
namespace setting {
struct Key;
}
class QCheckBox;
class QLabel;
class QPushButton;

class OpenMessageWindow : public QDialog {
 public:
  // The shared window, loaded on first use.
  static OpenMessageWindow& Instance(CRegSettings& settings);
  static OpenMessageWindow* Loaded();

  // The caller's contract: show the note only while its value reads as 0.
  static bool ShouldShow(const CRegSettings& settings, const setting::Key& key);
  // Sets the note, the caption and the value name, and shows the window modeless.
  void ShowNote(const QString& note, const setting::Key& key,
                const QString& caption = QStringLiteral("Welcome to Galecrest"));

 private:
  QLabel* lblMessage;
  QCheckBox* chkMessage;
  QPushButton* cmdOK;
  explicit OpenMessageWindow(CRegSettings& settings);
  ~OpenMessageWindow() override;
  void Ok();
  CRegSettings& settings_;
  const setting::Key* messageKey_ = nullptr;
};
