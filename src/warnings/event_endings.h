#pragma once
// The end of a warning for some of its places.  A VTEC event is one office's
// warning of one phenomenon and significance under one event number
// ("/O.NEW.KDMX.TO.W.0043...").  A segment's live events are those it issues
// or goes on with (NEW, CON, EXT, EXA, EXB, COR, ROU); a later product ends
// an event for the counties or zones of its segment by cancelling (CAN) or
// upgrading (UPG) it there.  An expiry (EXP) ends nothing early: the warning
// is in force until its end time, and its rows leave by their own expiry.
// A row listed from an earlier product no longer names a county or zone
// once other products issued with it or after it have ended every live
// event of the row's segment there (issue stamps are minutes: a warning and
// its cancellation may share one, and so may two statements of one office);
// while one lives the place stays, and a product never ends its own rows.  A row left with none is dropped.  Rows
// without live events (a cancellation's own row, say), and rows of products
// without VTEC, are not touched.
//
// What products ended is known beyond their own life in the store: the
// endings are kept (Incoming/warnings.ended) until the ended event's own end,
// and while a stored file still names the event, so that a warning does not
// come back for a place once the statement that cancelled it there is gone.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>
#include <vector>

#include "warnings/product_decoder.h"
#include "warnings/time_stamps.h"
#include "warnings/warning_lists.h"

// One VTEC string of a text: its action ("CAN") and its event, the product
// class, office, phenomenon, significance and number ("O.KDMX.TO.W.0043").
struct VtecAction {
  QString action;
  QString event;
  Stamp end = 0;  // the event's end time as the string gives it; 0 when open ("000000T0000Z") or not given
};
// Every VTEC string of a text, in order.
std::vector<VtecAction> VtecActions(std::string_view text);
// CAN and UPG end the event where the segment's codes are.
bool IsEndingAction(const QString& action);
// NEW, CON, EXT, EXA, EXB, COR and ROU: the segment's event is in force.
bool IsLiveAction(const QString& action);

// Counties and zones that a product ended for one event.
struct EventEnding {
  QString event;      // "O.KDMX.TO.W.0043"
  QStringList codes;  // the segment's UGC codes, upper case
  Stamp issue = 0;    // the issue stamp of the product that ended them
  Stamp until = 0;    // the ended event's own end (from the ending's VTEC string); 0 when open
  QString product;    // the mark of the product that ended them (ProductMark); empty when not known

  bool operator==(const EventEnding& other) const {
    return event == other.event && issue == other.issue && until == other.until && codes == other.codes &&
           product == other.product;
  }
};
using EventEndings = std::vector<EventEnding>;

// A product's mark, which tells any two products apart: its heading line
// and the line after it (the product's identifier), with dots for blanks,
// "/" and the fingerprint of each of its part files, separated by commas
// ("WWUS53.KDMX.192117.SVSDMX/3f0c...,9ab1...").  A part file's mark gives
// its own fingerprint only: it is of the product whose mark holds it.  An
// older record's marks give the heading and identifier only.
QString ProductMark(std::string_view text, const decoder::Segments& segments);
QString PartMark(const QByteArray& fileText);
// A product's mark made when first asked for: most products end nothing
// and no ending touches them, and need none.
class LazyMark {
 public:
  LazyMark(std::string_view text, const decoder::Segments& segments) : text_(text), segments_(&segments) {}
  const QString& operator()() const {
    if (!mark_) mark_ = ProductMark(text_, *segments_);
    return *mark_;
  }

 private:
  std::string_view text_;
  const decoder::Segments* segments_;
  mutable std::optional<QString> mark_;
};
// Whether a text names an ending (CAN or UPG) at all.
bool NamesAnEnding(std::string_view text);

// Whether a part (its mark, PartMark) is of the product whose mark is
// given: the part's fingerprint is among the product's (for a mark of the
// older form, their headings and identifiers are the same).  Two products
// that share a segment byte for byte are two products all the same: each
// part of either is of its own product, and the shared one of both.
bool PartOfProduct(const QString& part, const QString& product);

// Whether an ending ends a row's events: it comes from a product issued in
// the row's own minute that the row's part (its mark) is not of (both marks
// known), or from a later one.
bool EndsAfter(const EventEnding& ending, Stamp issue, const QString& part);

// Adds to known the endings of more that it does not hold yet; true when any
// was added (or a held one without its product's mark gained it).
bool AddNewEndings(EventEndings& known, const EventEndings& more);

// The endings kept beside the bundles (Incoming/warnings.ended).
QString EndingsRecordPath();
// What the record holds; none when it is missing, unreadable or damaged.
EventEndings LoadEndingsRecord();
// Written whole or not at all; why receives what failed.
bool SaveEndingsRecord(const EventEndings& endings, QString* why = nullptr);

// The endings of one segment: its text and its UGC codes, of the product
// issued at issue whose mark is product.
void AddSegmentEndings(std::string_view segmentText, const QStringList& codes, Stamp issue, const LazyMark& product,
                       EventEndings& into);
// The endings of a stored product or part file's text, segment by segment.
void AddStoredEndings(std::string_view text, Stamp issue, EventEndings& into);

// Notes on each row the endings of its live events by other products
// issued with the row's own or later (row.ended, kept with the row from
// rebuild to rebuild), and takes off the row the codes where every live event of its
// segment has ended.  A row's Area is named again from the codes it keeps;
// a row that keeps none is dropped and its stored part file deleted.  A
// row's events and issue are those of its file (row.file, read when not
// known yet); a row whose file cannot be read stays as it is.  deleted
// receives the names of the files deleted.
void ApplyEventEndings(WarningList& rows, const EventEndings& endings, QStringList* deleted = nullptr);

// The codes of a row that the endings leave it: those where not every live
// event of its file (own) has been ended by another product issued with it
// or after it.
// ended holds what earlier endings ended, code by code, and receives these.
QStringList CodesNotEnded(const RowFile& own, const QStringList& codes, const EventEndings& endings,
                          QHash<QString, QSet<QString>>& ended);
// The same for a part file's text that no row shows yet (nothing ended known).
QStringList CodesNotEnded(const QByteArray& fileText, const QStringList& codes, const EventEndings& endings);
// The same for a segment's own text, of a product issued at issue; part is
// the mark of the segment's part file (PartMark).
QStringList CodesNotEnded(std::string_view partText, Stamp issue, const QString& part, const QStringList& codes,
                          const EventEndings& endings);
