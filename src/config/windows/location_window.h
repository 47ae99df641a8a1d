#pragma once
// frmLocalOptions: the location set-up window.  The county half lists a
// state's or an office's counties, the marine half an area's zones; Add and
// Remove change the program's LocationSet at once (the next warning check
// uses it) and "Save and Exit" writes galecrest.cfg.  One window, modeless,
// without a close box.  Escape and the window manager's close leave it at
// once when nothing has changed since it opened; else they ask: Save (as
// "Save and Exit"), Discard (the locations it opened with are watched again
// and nothing is written) or Cancel (the window stays).  So no choice is in
// use that the file lacks, and none is written that the user did not mean.
//
// The keyboard reaches everything: Space highlights entries in a list,
// Enter adds the highlighted entries of a listing, and each Add and Remove
// button is enabled while its list has entries highlighted, however they
// were highlighted.  A double click adds (or removes) the entry
// double-clicked alone; "Remove All" asks before it empties the lists.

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
  // Add and Remove take the highlighted entries, or the one row given (a
  // double click); row 0 of a listing stands for all its entries.
  void AddCounties(int onlyRow = -1);     // cmdCountiesAdd_Click
  void RemoveCounties(int onlyRow = -1);  // cmdCountiesRemove_Click
  void RemoveAll();                       // cmdCountiesRemoveAll_Click: asks first
  void AddMarine(int onlyRow = -1);       // cmdMarineAdd_Click
  void RemoveMarine(int onlyRow = -1);    // cmdMarineRemove_Click
  void SaveAndExit();                     // cmdExit_Click

 protected:
  void reject() override;                        // Escape
  void closeEvent(QCloseEvent* event) override;  // the window manager's close, and the unload
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit LocationWindow(CRegSettings& settings);
  ~LocationWindow() override;
  void Build();
  void Load();
  void ShowSelected();
  void FollowSelection();
  void SelectAllForFirstEntry(QListWidget* list, bool firstIsAPlace);
  bool FirstCountyIsAPlace() const;
  // Leaving by Escape or the window manager: true when the window may close
  // (having saved, when the user chose Save).
  bool MayLeave();
  void Report(const char* what, const LocationEditor::Result& result);
  static std::vector<bool> Selection(const QListWidget* list, int onlyRow, bool firstIsAPlace);
  static QStringList Entries(const QListWidget* list, bool selectedOnly);

  CRegSettings& settings_;
  CountyTable table_;
  LocationDisplayLines display_;
  // What the window opened with, for Discard.
  LocationSet openedSet_;
  LocationDisplayLines openedDisplay_;
  bool selecting_ = false;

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
