#pragma once
// gcupload: the saved map images galecrest_wwa.* of the program folder put
// on the user's FTP server with the account the map's save dialog stored;
// failures go to galecrest.log.  One copy at a time; no window, no
// arguments.

#include <QString>

// The whole run; the exit code carries nothing.
int RunUpload();

// Its own error texts: as the program's, except that a code without a text
// of its own shows the code plus 12000.
QString UploadErrorText(int code);

// Adds the two-line entry ("Date/Time: " and the text) at the end of
// galecrest.log (AppendLogEntry): appended under the log's lock, so that
// neither the program nor the upload program loses the other's entries,
// and the log keeps its history.
void AppendUploadEntry(const QString& secondLine);
