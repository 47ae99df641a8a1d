#pragma once
// The "Graphical Data" tab's maps and forecast look-up, the news buttons,
// the NWS status, forum and support commands, and the user's links of the
// "Jumpmarks/News" tab with their editor (frmURLChange).

#include <QDialog>
#include <QObject>
#include <QPointF>

#include "shell/windows/main_window.h"

class QLabel;
class QLineEdit;
class QPushButton;

class GraphicalTabController : public QObject {
 public:
  explicit GraphicalTabController(const GraphicalTab& tab);
  ~GraphicalTabController() override;

  // The pointer on a picture in the picture's own units: the radar map's
  // 621 x 405 (from -5 across), the satellite map's twips.
  QPointF RadarUnits(const QPoint& pos) const;
  QPointF SatelliteUnits(const QPoint& pos) const;

  // The handlers, in those units.
  void RadarMove(QPointF at);   // imgRad_MouseMove
  void RadarClick(QPointF at);  // imgRad_MouseUp
  void SatelliteMove(QPointF at);
  void SatelliteClick(QPointF at);
  void ForecastLookup();  // cmdGo_Click

  const GraphicalTab& Tab() const { return tab_; }
  static GraphicalTabController* Current();

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  GraphicalTab tab_;
};

// frmURLChange: the editor of one link; one window, refilled for another link.
// Its edits reach URLS.ini at the exit; when that file could not be read it
// says so above the fields.
class JumpmarkEditor : public QDialog {
 public:
  static JumpmarkEditor& Shared();
  static JumpmarkEditor* IfOpen();
  ~JumpmarkEditor() override;
  void Fill(int index);  // cmdLinkChange_Click
  void Save();           // cmdSave_Click
  void Cancel();         // cmdCancel_Click

  QLineEdit *txtCaption, *txtURL, *txtUsername, *txtPassword;
  QLabel* lblIndex;
  QLabel* lblNotSaved;  // why the edits do not reach URLS.ini, when it could not be read
  QPushButton *cmdSave, *cmdCancel;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  JumpmarkEditor();
};

// Opens link index (cmdJumpmark_Click).
void OpenJumpmark(int index);

// Installs the tab's controller and the commands of this file.
void InstallWeatherPages();
