#pragma once
// frmMap, "Current Warnings/Watches in Effect": one state's map with its
// legend, the display and state menus, its tray icon.  Built at each
// opening, gone when closed.

#include <QLabel>
#include <QMainWindow>
#include <QSet>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>

#include "map/map_plot.h"
#include "platform/http_transfer.h"
#include "platform/user_file.h"

class CRegSettings;
namespace setting {
struct Key;
}
class QAction;
class QLabel;
class QMenu;
class QPushButton;

// A legend caption: a label that answers a click.
class ProductCaption : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> onClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

class MapWindow : public QMainWindow {
 public:
  explicit MapWindow(CRegSettings& settings);
  ~MapWindow() override;

  void InitForm();
  // Switches to StateName / StateCode; false when the box was not set.
  bool MapChange();
  // One drawing from the data file; false when nothing was drawn.
  bool PlotMap();
  void LoadTrayIcon();
  bool HasTrayIcon() const { return tray_ != nullptr; }
  // Offers to unpack maps.zip into Maps/.  The question waits beside the
  // window (nothing is held while it is open, and "Unzip State Maps..."
  // waits for its answer); on Yes the maps are unpacked, and a window that
  // said its base maps are not installed, or cannot be read, is drawn on
  // them.  One offer for
  // the program: a window opened while it waits asks nothing more, and the
  // answer goes to the window open then (none touched once closed).
  void MapUnzip();
  // The state shown has no base maps in Maps/, or one that cannot be read
  // (not a picture, no file to read): the window says so, and how to
  // unpack them.
  bool BaseMapsUnusable() const { return baseMapsUnusable_; }
  // A state is chosen (its item ticked) and drawn at every refresh.
  bool StateChosen() const;
  void ChooseState(QAction* item);  // mnuStates1_Click / mnuStates2_Click
  void ChooseColour(int index);     // lblProduct_Click
  void TrayActivated(QSystemTrayIcon::ActivationReason reason);

  // Timer1's tick: the data file downloaded, the map redrawn after every
  // attempt, the image saved after a new file.  One at a time; the exit
  // road ends it.
  void Timer1_Timer();
  // One step of the polygons' blinking.
  void tmrBlink_Timer();
  // The legend name of the colour under the mouse as Picture1's tip.
  void DataSample();
  // Seconds a refresh waits for the server (60; shorter in tests).
  static void SetRefreshTimeout(int seconds);

  // Tests choose the colour dialog's answer (nullopt: cancelled).
  static void SetColourChooser(std::function<std::optional<QColor>(const QColor& start)> chooser);
  // The "Auto Upload Setup..." dialog, installed by the save-dialog part.
  static void SetUploadSetup(std::function<void()> open);

  QString StateName, StateCode;
  map::StateBox Box;
  bool PolygonsShown = false;
  bool MapActive = false;
  bool NewMapData = false;     // the running refresh stored a new data file
  int MouseX = 0, MouseY = 0;  // the mouse over the map, in its pixels
  map::LegendColours Colours = map::DefaultColours();

  QLabel* Picture1;
  QLabel* lblUpdate;
  QLabel* lblTime;               // "Updated: ", shown only on a saved image
  QLabel* lblChange;             // the legend's hint
  QLabel* lblColoursNotSaved;    // why mapcolors.ini is not written, when it cannot be read
  platform::HttpTransfer Inet1;  // the data file's one transfer
  QTimer Timer1;                 // the data refresh
  QTimer tmrBlink;               // the polygons' blinking
  QMenu* mnuHeader1;
  QMenu* mnuHeader2;
  QMenu* mnuTray;
  QAction* mnuUnzip;
  QAction *mnuCounty, *mnuCities, *mnuBlink, *mnuStartup, *mnuTrayIcon, *mnuTopMost;
  QList<ProductCaption*> lblProduct;
  QList<QLabel*> shpWWA;

  // The window has been closed (or is closing): a refresh that resumes
  // touches nothing of it.
  bool Closed() const { return closed_; }
  const QImage& Composed() const { return composed_; }
  const QImage& Polygons() const { return polygons_; }
  // What Picture1 shows now.
  const QImage& Shown() const { return shown_; }
  // Shows the map with or without its polygons (the blink).
  void ShowMap(bool withPolygons);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Build();
  void DrawSquare(int index);
  void SaveTick(QAction* item, const setting::Key& key);
  void CloseSteps();
  // The map not drawn for want of its base maps: what Picture1 and the
  // label say, and the log's entry, logged once while it holds.
  void SayBaseMapsUnusable(const QString& onTheMap, const QString& label, const QString& logged);

  CRegSettings& settings_;
  QSystemTrayIcon* tray_ = nullptr;
  map::Plotter plotter_;  // draws each run into the same images; keeps the state's names laid out
  QImage composed_, polygons_, shown_;
  QSet<QString> loggedProblems_;  // the records of the data that could not be drawn, each logged once
  bool baseMapsUnusable_ = false;
  QString baseMapsLogged_;  // what was logged of the base maps that are missing or cannot be read, once
  bool closed_ = false;
  // mapcolors.ini as InitForm found it: the close writes the colours into
  // it only when it was read or missing.
  platform::UserFile coloursFile_;
};

// The window while it is open.
MapWindow* MapWindowIfOpen();
