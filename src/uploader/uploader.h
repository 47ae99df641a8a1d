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

// Appends the two-line entry ("Date/Time: " and the text) to galecrest.log,
// holding the log's lock so that the main program's rewrite loses nothing.
void AppendUploadEntry(const QString& secondLine);
