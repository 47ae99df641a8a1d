#pragma once
// What the warning check knows of the store between its runs, and the
// stored products matched again when the user's places change.
//
// The store's record (Incoming/warnings.matched) names the user's codes the
// stored products were matched against and the products all of whose parts
// for them were written, with their part files.  The start-up's reload,
// which reads every file of the store, notes what each stored product names
// (its UGC codes, its VTEC events and how long it lasts) and the products
// whose recorded parts are missing (taken away while the program was not
// running); the intake notes the same of each product it stores.  So a
// change of places reads only the stored products that name a newly chosen
// place, and each of them once.
//
// The endings of events (event_endings.h) the store's products made are
// kept here for the check, the reload and the matching alike, and beside
// the bundles (Incoming/warnings.ended) until the ended event's own end and
// while a stored file still names the event.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <string_view>

#include <QCoroTask>

#include "warnings/event_endings.h"
#include "warnings/product_intake.h"
#include "warnings/time_stamps.h"

// The check's matching of the stored products against the user's places
// (ProductIntake::MatchStoreAgain, its failures logged); this run's endings
// are known from then on.  closing tells that the program is closing.
QCoro::Task<> MatchStoredProducts(CheckRun& run, std::function<bool()> closing);
// Keeps the store's record once the run's files are on the disk: the
// products the run stored and, when the store was matched again, the places
// it was matched against; and the endings, when the run learnt new ones.
// After a run that could not write a file the store is matched again at the
// next check.
void NoteStoreMatched(const CheckRun& run);

// The part files the store's record (or the run, when it stored it) gives
// a stored product (its file name): written, and alerted, before.  None
// when neither knows it.
QStringList RecordedParts(const CheckRun& run, const QString& storedName);

// Part files that the endings of their warnings took away (file names):
// the store's record no longer gives them to their products.
void ForgetPartFiles(const QStringList& names);

// What the store's products ended, known to the check, the reload and the
// matching: those of the record, of every file the reload read, and of
// every product taken in since.
const EventEndings& KnownEndings();
// A stored copy cut short completed by the whole product: the endings the
// copy made (its mark, from) are the whole product's (its mark, to).
void RemarkEndings(const QString& from, const QString& to);

// --- what the reload and the intake note of the store ----------------------

// A stored product: the UGC codes it names (all its segments') and, with
// its events, how long it lasts (its latest segment's expiry).
void NoteStoredProduct(const QString& name, const QStringList& codes, std::string_view text, Stamp lastsUntil);
// A file kept in the store (a part, or a product handled whole): its events
// and its expiry.
void NoteStoredFile(std::string_view text, Stamp expiry);

// The reload's reading of the whole store: the endings of every file it
// read (expired ones included) and the names left in warnings/.  The
// endings of the record join them, those no longer needed are dropped and
// the record rewritten when it changed; recorded products with a part file
// missing are matched again by the next check, as is every product the
// record does not name.  The reload calls it before it reads the files
// (begin) and after (end).
void BeginStartupReading();
void EndStartupReading(const EventEndings& endings, const QStringList& names, Stamp utcNow);
