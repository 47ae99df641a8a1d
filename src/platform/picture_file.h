#pragma once
// Pictures the program reads by their path (its splash, the radar and
// satellite maps, the map's base maps, the pictures it shows): read whole
// through readWholeFile (only a plain file is opened: a named pipe, a
// device or a folder in a picture's place is never opened nor waited on,
// and never more than the cap is read), then decoded from memory, the
// format told by the content.

#include <QByteArray>
#include <QImage>
#include <QString>

#include "platform/file_roads.h"

namespace platform {

// The picture bytes hold; a null image when they hold none.
QImage decodePicture(const QByteArray& bytes);

// The picture of the file at path; a null image when the file cannot be
// read (failure says why) or holds no picture (failure None).
QImage readPicture(const QString& path, ReadFailure* failure = nullptr, qint64 maxBytes = kReadCap);

}  // namespace platform
