#pragma once
// The national graphics cycle: the Storm Prediction Center's watch,
// outlook and storm-report pictures of the checked national rows, fetched
// from its web site into national/ under fixed names, and their picture
// items enabled in both windows; and the viewers that open them.

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include "national/national_downloads.h"

// The request time-out in seconds (30); tests shorten it.
void SetGraphicsTimeout(int seconds);

// SPCGDL: one run; a start while one runs is dropped.  earlierFailure:
// what the text cycle run before it by the same command said of its
// failure, which stays said: no end text says "complete" after it.
QCoro::Task<> SPCGDL(QString earlierFailure = QString());
bool GraphicsCycleRunning();
// The pictures' own transfer (the main window's Inet2): a national text run
// on the alarm window's Inet2 runs beside them and never touches it.
CycleTransfer& PictureTransfer();

// The picture item's viewer ("mnuWW" ... "mnuSPCSevereG"): the stored
// picture in a new picture window, or the message that the national
// products are not downloaded yet.  False for other names.
bool ShowStoredPicture(const QString& item);

// The stored pictures' names in national/, in fetch order.
const QStringList& StoredPictureNames();
