#pragma once
// The national products bundle SPCNHC.zip, unpacked into national/, and the
// risk summary of the day 1 to 3 convective outlooks it holds
// (national/SWODY1.TXT ... SWODY3.TXT).

#include <QCoroTask>
#include <QString>
#include <array>

#include "national/national_downloads.h"

// DownloadNational: the bundle from the primary server's product folder on
// the given transfer (the main window's), kept as national/SPCNHC.zip and
// its product members unpacked there by name.  "" on success, "timeout"
// (caption restored, status text shown), "error" (logged "DLNatl") or
// "corrupted".
QCoro::Task<QString> DownloadNational(CycleTransfer& inet);

// The bundle request's time-out in seconds (30); tests shorten it.
void SetNationalBundleTimeout(int seconds);

// One day of the summary: the cells of its row.
struct OutlookSummary {
  int day = 0;
  int category = 0;      // 0 to 4
  QString categoryText;  // "No Tstms" ... "High Risk"
  int backColor = -1;    // the category cell's colour (red in the low byte), -1: not set
  QString headline;
};

// The summary of one outlook text (ProcessSWODY's work for one day).
OutlookSummary SummariseOutlook(int day, const QString& text);

// ProcessSWODY: rows 1 to 3 of the summary grid from the stored outlooks;
// a missing outlook ends it (the days before stay).  The number of days written.
int ProcessSWODY(std::array<OutlookSummary, 4>& grid);
