#pragma once
// The risk summary of the day 1 to 3 convective outlooks kept in national/
// (national/SWODY1.TXT ... SWODY3.TXT).

#include <QString>
#include <array>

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
