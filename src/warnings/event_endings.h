#pragma once
// The end of a warning for some of its places.  A VTEC event is one office's
// warning of one phenomenon and significance under one event number
// ("/O.NEW.KDMX.TO.W.0043..."); its later products cancel it (CAN), expire
// it (EXP) or upgrade it (UPG) county by county.  Once a product has ended
// counties or zones of an event, the event's rows listed from its earlier
// products no longer name them, and a row left with none is dropped.  Rows
// of other events, and rows of products without VTEC, are not touched.

#include <QString>
#include <QStringList>
#include <string_view>
#include <vector>

#include "warnings/time_stamps.h"
#include "warnings/warning_lists.h"

// One VTEC string of a text: its action ("CAN") and its event, the product
// class, office, phenomenon, significance and number ("O.KDMX.TO.W.0043").
struct VtecAction {
  QString action;
  QString event;
};
// Every VTEC string of a text, in order.
std::vector<VtecAction> VtecActions(std::string_view text);
// CAN, EXP and UPG end the event where the segment's codes are.
bool IsEndingAction(const QString& action);

// Counties and zones that a product ended for one event.
struct EventEnding {
  QString event;      // "O.KDMX.TO.W.0043"
  QStringList codes;  // the segment's UGC codes, upper case
  Stamp issue = 0;    // the issue stamp of the product that ended them
};
using EventEndings = std::vector<EventEnding>;

// The endings of one segment: its text and its UGC codes.
void AddSegmentEndings(std::string_view segmentText, const QStringList& codes, Stamp issue, EventEndings& into);
// The endings of a stored product or part file's text, segment by segment.
void AddStoredEndings(std::string_view text, Stamp issue, EventEndings& into);

// Takes the ended codes off the rows of their events whose products were
// issued no later than the ending (a row whose own segment ends the event,
// such as the cancellation itself, keeps its codes).  A row's Area is named
// again from the codes it keeps; a row that keeps none is dropped and its
// stored part file deleted.  A row's events and issue are those of its
// file (row.file, read when not known yet); a row whose file cannot be read
// stays as it is.
void ApplyEventEndings(WarningList& rows, const EventEndings& endings);
