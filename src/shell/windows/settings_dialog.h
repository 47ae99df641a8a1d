#pragma once
// frmDisplayOptions: "Galecrest Program Settings".  The view of a
// ProgramSettingsForm: the numeric boxes mirror their spinners both ways,
// most controls act on the program at once, "Save and Exit" validates and
// writes every setting.  One dialog, modeless.

#include <QDialog>

#include "shell/program_settings.h"

class CRegSettings;
class MainWindow;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;

class ProgramSettingsDialog : public QDialog {
 public:
  // The open dialog, or a new one (which loads every setting).
  static ProgramSettingsDialog& Open(CRegSettings& settings, MainWindow* main);
  static ProgramSettingsDialog* Loaded();

  ProgramSettingsForm& Form() { return form_; }

  // The handlers, for the controls and for tests.
  void ChooseDataSource(int source);  // cmbURL1_Click
  void ClickFolderBox();              // txtEMWINText_Click, txtEMWINGraphics_Click
  void TestCrawler();                 // cmdCrawler_Click
  void SaveAndExit();                 // cmdDisplayExit_Click
  // The EMWIN folder boxes take the ingest settings' folders.
  void SetEMWINFolders(const QString& text, const QString& graphics);

  ~ProgramSettingsDialog() override;

 private:
  ProgramSettingsDialog(CRegSettings& settings, MainWindow* main);
  void Build();
  void Show();
  void DataSourceChanged(DataSource source, bool visible);
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

  CRegSettings& settings_;
  MainWindow* main_;
  ProgramSettingsForm form_;
  DataSource sourceInForce_;
  bool showing_ = false;

  QComboBox* cmbURL1 = nullptr;
  QGroupBox* frameTimer = nullptr;
  QLabel* lblData = nullptr;
  struct Mirror {
    QLineEdit* box;
    QScrollBar* spinner;
    SpinnerBox* form;
  };
  std::vector<Mirror> mirrors_;
  QLineEdit* txtCrawlerTime = nullptr;
  QScrollBar* vsbScrollTime = nullptr;
  QRadioButton* optMax = nullptr;
  QRadioButton* optMin = nullptr;
  QRadioButton* optSys = nullptr;
  QCheckBox* chkWinStartup = nullptr;
  QCheckBox* chkSPCLocal = nullptr;
  QCheckBox* chkStartup = nullptr;
  QGroupBox* fEMWIN = nullptr;
  QCheckBox* chkCurrCondInet = nullptr;
  QLineEdit* txtEMWINText = nullptr;
  QLineEdit* txtEMWINGraphics = nullptr;
  QCheckBox* chkProxy = nullptr;
  QLineEdit* txtProxy = nullptr;
  QLineEdit* txtProxyPort = nullptr;
};
