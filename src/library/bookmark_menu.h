#pragma once
// The Bookmarks menu built at start-up from bookmarks.ini: one item per
// line, captioned with the local day and time of the stored copy's issue
// ("DD.HHMM", "--.----" without a copy), two blanks and the bookmark's text.

#include <QString>
#include <QStringList>

// programFolder holds bookmarks.ini, bookmarks\ and temp\ (the last copy
// examined is left in temp\tempEMWIN.txt).
QStringList BookmarkMenuCaptions(const QString& programFolder);
