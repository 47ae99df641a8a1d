#pragma once
// The two current-conditions panels of the main window as plain objects:
// what each shows (the view draws it), the chosen locations, and the
// handlers of the region and location lists and of the "Recent METARs"
// button.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

#include "conditions/roundup_decoder.h"

// What the lists read last, for either panel: the roundup product of the
// region or location, and the location's place (a location without a
// latitude or longitude keeps the one read before).
struct RoundupPlace {
  QString productId;
  double latitude = 0;
  double longitude = 0;
};

class ConditionsPanel : public QObject {
  Q_OBJECT
 public:
  explicit ConditionsPanel(int index) : index_(index) {}
  int Index() const { return index_; }

  // The chosen location: its name in the list, its name in the roundup and its METAR station.
  QString location, roundupName, metarStation;
  // The summary of the last refresh (location, weather, temperature); panel 0's is the tray tip.
  QString summary;

  // frameObs's caption; empty: the panel's own ("Location 1", "Location 2").
  QString frameObs;
  QString lblWeather, lblTemp, lblDewpoint, lblRH, lblWind, lblPressure, lblRemarks;
  QString lblSunrise, lblSunset, lblMoonrise, lblMoonset;
  WeatherPicture imgWxGraphic;
  int imgMoon = 0;  // the moon picture's position; 0: none yet
  QString imgMoonToolTip;
  bool cmdMETARVisible = true;
  // While a refresh runs: both "Retrieve" buttons grey, the refreshed panel's lists disabled.
  bool retrieveGrey = false;
  bool listsEnabled = true;

  // cmbSWRState_Change and cmbSWRLoc_Change: the panel's texts emptied and
  // the weather picture hidden (the moon stays).
  void Clear();
  // Tells the view to draw the panel again.
  void Changed() { emit changed(); }

 signals:
  void changed();

 private:
  int index_;
};

// The program's two panels.
ConditionsPanel& Panel(int index);

// cmbSWRState_Click: the region's locations for the location list.  A
// region without a section clears the panel and gives none.  nullopt when
// SWR.ini cannot be read (the message is shown; it does not wait for its
// click).  The caller lists them, chooses the first and runs ChooseLocation.
std::optional<QStringList> ChooseRegion(int index, const QString& region);
// cmbSWRLoc_Click: the location's line read into the panel, the panel
// cleared and the METAR button shown when the location has a station.
// Gives the roundup product and place read last.
RoundupPlace ChooseLocation(int index, const QString& region, const QString& location);
// The roundup product and place the lists read last.
RoundupPlace LastRoundupPlace();
// The METAR page of the panel's station.
QUrl MetarPage(int index);
// The METAR site's name, for the button's tip.
QString MetarSiteName();
