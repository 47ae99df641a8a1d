#pragma once
// The saved map image: the captured bitmap (wwa.bmp) turned into
// galecrest_wwa.jpg or galecrest_wwa.png by FreeImage, at 24 bits.  The
// library is started and ended around each conversion.  The image is
// written under a scratch name and renamed over the old one only once it
// is complete, so a failed save keeps the previous image.

#include <QString>

namespace map {

enum class ImageFormat { Jpeg, Png };

// program folder/wwa.bmp, galecrest_wwa.jpg, galecrest_wwa.png
QString CaptureBitmapFile();
QString MapImageFile(ImageFormat format);

// Converts bitmapPath into imagePath: JPEG with quality (clamped to 0..100;
// 0 is the library's default) as the save flags, PNG with flags 0.  False,
// with why, when no new image was written.
bool ConvertCapture(const QString& bitmapPath, const QString& imagePath, ImageFormat format, int quality, QString* why);

}  // namespace map
