#pragma once
// The saved map image: the captured picture of the map window, kept in
// memory, turned into galecrest_wwa.jpg or galecrest_wwa.png by FreeImage,
// at 24 bits, and kept as the bitmap wwa.bmp beside them.  The library is
// started and ended around each conversion.  Each file is written aside
// under the program's own name and renamed over the old one only once it
// is complete (platform::replaceFileAtomically): a failed save keeps the
// previous file, and whatever holds a file's name (a link to a user's
// file, a named pipe) is replaced, never written through nor opened.

#include <QImage>
#include <QString>

namespace map {

enum class ImageFormat { Jpeg, Png };

// program folder/wwa.bmp, galecrest_wwa.jpg, galecrest_wwa.png
QString CaptureBitmapFile();
QString MapImageFile(ImageFormat format);

// Writes the captured picture as the bitmap wwa.bmp.  False, with why, when
// it was not written.
bool StoreCaptureBitmap(const QImage& picture, QString* why);

// Converts the captured picture into imagePath: JPEG with quality (clamped
// to 0..100; 0 is the library's default) as the save flags, PNG with flags
// 0.  False, with why, when no new image was written.
bool ConvertCapture(const QImage& picture, const QString& imagePath, ImageFormat format, int quality, QString* why);

}  // namespace map
