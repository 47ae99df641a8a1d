#pragma once
// frmLocalOptions: the location set-up window.  The county half lists a
// state's or an office's counties, the marine half an area's zones; Add and
// Remove change the program's LocationSet at once (the next warning check
// uses it) and "Save and Exit" writes galecrest.cfg.  One window, modeless,
// without a close box: Escape and the window manager's close leave it as
// "Save and Exit" does, so that no choice is in use that the file lacks.

#include <QDialog>

#include "config/location_setup.h"
#include "shell/location_set.h"

class CRegSettings;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

class LocationWindow : public QDialog {
 public:
  // The open window, loaded on first use.
  static LocationWindow& Instance(CRegSettings& settings);
  static LocationWindow* Loaded();

  // The window's display lines and the marine area it shows.
  const LocationDisplayLines& Display() const { return display_; }
  int MarineArea() const;

  // What the window's controls do when used, called by the controls and by tests.
  void ChooseMode(int index);           // optNWSState_Click
  void ChooseStateOrOffice(int entry);  // cmbState_Click
  void ChooseMarineArea(int area);      // cmbMarine_Click
  void AddCounties();                   // cmdCountiesAdd_Click
  void RemoveCounties();                // cmdCountiesRemove_Click
  void RemoveAll();                     // cmdCountiesRemoveAll_Click
  void AddMarine();                     // cmdMarineAdd_Click
  void RemoveMarine();                  // cmdMarineRemove_Click
  void SaveAndExit();                   // cmdExit_Click

 protected:
  void reject() override;                        // Escape
  void closeEvent(QCloseEvent* event) override;  // the window manager's close, and the unload

 private:
  explicit LocationWindow(CRegSettings& settings);
  ~LocationWindow() override;
  void Build();
  void Load();
  void ShowSelected();
  void Report(const char* what, const LocationEditor::Result& result);
  static std::vector<bool> Selection(const QListWidget* list);
  static QStringList Entries(const QListWidget* list, bool selectedOnly);

  CRegSettings& settings_;
  CountyTable table_;
  LocationDisplayLines display_;

  QRadioButton* optNWSState[2] = {nullptr, nullptr};
  QComboBox* cmbState = nullptr;
  QListWidget* listCounties = nullptr;
  QListWidget* listCountiesSelected = nullptr;
  QPushButton* cmdCountiesAdd = nullptr;
  QPushButton* cmdCountiesRemove = nullptr;
  QPushButton* cmdCountiesRemoveAll = nullptr;
  QComboBox* cmbMarine = nullptr;
  QListWidget* listMarineZones = nullptr;
  QListWidget* listMarineSelected = nullptr;
  QPushButton* cmdMarineAdd = nullptr;
  QPushButton* cmdMarineRemove = nullptr;
  QPushButton* cmdExit = nullptr;
};
