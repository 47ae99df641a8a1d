#pragma once
// frmAlarm: "Galecrest Configuration/Alarm Settings".  The two alarm grids
// (local, national and tropical) over the program's live alarm table: a
// click toggles a cell at once for every reader, a double click on a sound
// picks its file, ">" plays the sound; "Save and Exit" writes the file,
// the close box discards the edits (the next use reads the file again).

#include <QDialog>
#include <functional>

class CRegSettings;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

class AlarmWindow : public QDialog {
 public:
  // The open window, or a new one (whose load reads the file again).
  static AlarmWindow& Open(CRegSettings& settings);
  static AlarmWindow* Loaded();

  // The handlers, for the controls and for tests.
  void ShowGrid(int grid);              // optAlarm_Click / optAdvanced_Click
  void ClickCell(int row, int column);  // AlarmGrid_MouseUp (a data cell)
  void DoubleClickSound(int row);       // AlarmGrid_DblClick over the Sound File column
  void TestSound();                     // cmdTest_Click
  void ChoosePrinter();                 // cmdPrinter_Click
  void SaveAndExit();                   // cmdExit_Click

  QTableWidget* Grid(int grid) const { return grids_[grid]; }
  int ShownGrid() const { return shown_; }

  // Choosers that open dialogs; the tests replace them.  Empty text: cancelled.
  std::function<QString()> chooseSoundFile;
  std::function<QString()> choosePrinter;

  ~AlarmWindow() override;

 private:
  explicit AlarmWindow(CRegSettings& settings);
  void Build();
  void Fill(int grid);
  void closeEvent(QCloseEvent* event) override;

  CRegSettings& settings_;
  int shown_ = 0;
  bool saved_ = false;
  QTableWidget* grids_[2] = {nullptr, nullptr};
  QRadioButton* optAlarm = nullptr;
  QRadioButton* optAdvanced = nullptr;
  QLineEdit* txtSound = nullptr;
  QPushButton* cmdTest = nullptr;
};
