#pragma once
// Pictures of the EMWIN catalogue (GIF, JPEG, PNG) by file name: from the
// EMWIN graphics store, or downloaded from the product server into
// national/ of the program folder, and shown each in a picture window of
// its own.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

// Opens a picture window on a picture file that decodes, under the caption.
// The library's windows install it; without one nothing opens.
using PictureOpener = std::function<void(const QString& path, const QString& caption)>;
void SetPictureOpener(PictureOpener opener);

// A picture name as the catalogue and the ingest name them: 1 to 8
// letters or digits, ".", and GIF, JPG or PNG in any case.  nullopt for
// anything else, which never becomes a path or an address.
std::optional<QString> CheckedPictureName(const QString& name);

// Whether the bytes are a picture the windows can show (the format is
// told by the content, not the name).
bool IsShowablePicture(const QByteArray& bytes);

// program folder/national/<name>
QString NationalPicturePath(const QString& name);

enum class GraphicOutcome {
  Shown,      // a window opened
  NoVersion,  // not in the store and not to be fetched, or a refused name
  TimedOut,   // the request timed out or found no server
  Corrupted,  // no picture came back (an error page, a 404, bytes that do not decode)
  Failed,     // anything else (logged under "EMWINGraphics"), or cancelled by the exit road
};

// Fetches and shows a picture.  A download reaches national/ only when a
// 2xx reply decodes as a picture; otherwise national/ stays as it was.
// Failures are reported to the user by message or status text.
QCoro::Task<GraphicOutcome> ShowGraphicProduct(QString name, QString caption);

// Opens a picture window on a stored picture under the caption, its client
// area the picture plus the margins (twips); a file that does not decode
// opens an empty window.  The library's windows install it.
using StoredPictureOpener =
    std::function<void(const QString& path, const QString& caption, int widthMarginTwips, int heightMarginTwips)>;
void SetStoredPictureOpener(StoredPictureOpener opener);
void OpenStoredPicture(const QString& path, const QString& caption, int widthMarginTwips, int heightMarginTwips);
