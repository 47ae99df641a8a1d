/*
 * Writes the captured map picture beside the program, either as the bitmap wwa.bmp through Qt's
 * BMP writer or as JPEG or PNG through FreeImage. ConvertCapture copies the picture into a 32-bit
 * FreeImage bitmap, reduces it to 24 bits, encodes it into a FreeImage memory stream and passes
 * those bytes to platform::replaceFileAtomically. Library, Bitmap and the local Memory free their
 * FreeImage resources in their destructors, so every early return releases them. Each failure
 * leaves a sentence in why when why is given.
 */
#include "map_image.h"

#include <FreeImage.h>

#include <QBuffer>
#include <QFileInfo>
#include <cstring>

#include "platform/file_roads.h"
#include "platform/program_folder.h"

namespace map {

namespace {

// FreeImage started for one conversion and ended with it, whatever the road.
struct Library {
  Library() { FreeImage_Initialise(FALSE); }
  ~Library() { FreeImage_DeInitialise(); }
};

struct Bitmap {
  FIBITMAP* dib = nullptr;
  ~Bitmap() {
    if (dib) FreeImage_Unload(dib);
  }
};

// The captured picture as a 32-bit FreeImage bitmap (rows bottom-up, blue-green-red-alpha).
bool DibFromImage(const QImage& picture, Bitmap& out) {
  // RGB32 rows are exactly width * 4 bytes, which is the row length the copy below takes.
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  out.dib = FreeImage_Allocate(image.width(), image.height(), 32, 0, 0, 0);
  if (!out.dib) return false;
  if (!FreeImage_GetInfo(out.dib) || !FreeImage_GetBits(out.dib)) return false;
  const int bytes = image.width() * 4;
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(FreeImage_GetScanLine(out.dib, image.height() - 1 - y), image.constScanLine(y), size_t(bytes));
  return true;
}

}  // namespace

QString CaptureBitmapFile() { return platform::programPath(QStringLiteral("wwa.bmp")); }

QString MapImageFile(ImageFormat format) {
  return platform::programPath(format == ImageFormat::Jpeg ? QStringLiteral("galecrest_wwa.jpg")
                                                           : QStringLiteral("galecrest_wwa.png"));
}

bool StoreCaptureBitmap(const QImage& picture, QString* why) {
  QByteArray bitmap;
  QBuffer buffer(&bitmap);
  QString failure = QStringLiteral("the picture cannot be made");
  // The steps stop at the first failure. Only the file replacement is handed failure, so the
  // earlier failures keep the general text.
  if (!picture.isNull() && buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "BMP") &&
      platform::replaceFileAtomically(CaptureBitmapFile(), bitmap, &failure))
    return true;
  if (why) *why = QStringLiteral("The captured picture wwa.bmp cannot be written (") + failure + QStringLiteral(").");
  return false;
}

bool ConvertCapture(const QImage& picture, const QString& imagePath, ImageFormat format, int quality, QString* why) {
  auto fail = [why](const QString& text) {
    if (why) *why = text;
    return false;
  };
  if (picture.isNull()) return fail(QStringLiteral("The map window gave no picture."));

  const QFileInfo target(imagePath);
  // Declared before the bitmaps so it is destroyed after them, which means the bitmaps are
  // unloaded while FreeImage is still started.
  Library library;
  Bitmap dib, dib24;
  if (!DibFromImage(picture, dib)) return fail(QStringLiteral("The image library cannot hold the picture."));
  // Both formats are encoded from this 24-bit copy, so the picture's alpha is dropped.
  dib24.dib = FreeImage_ConvertTo24Bits(dib.dib);
  if (!dib24.dib) return fail(QStringLiteral("The image library cannot convert the picture."));

  // The image made in memory, then written aside under the program's own
  // hidden name (which the uploader's "galecrest_wwa.*" does not match: it
  // is created anew, never written through) and renamed into place.
  struct Memory {
    FIMEMORY* stream = FreeImage_OpenMemory(nullptr, 0);
    ~Memory() {
      if (stream) FreeImage_CloseMemory(stream);
    }
  } memory;
  // Quality is clamped, so 150 becomes 100 and -5 becomes 0.
  const bool saved =
      memory.stream &&
      (format == ImageFormat::Jpeg ? FreeImage_SaveToMemory(FIF_JPEG, dib24.dib, memory.stream, qBound(0, quality, 100))
                                   : FreeImage_SaveToMemory(FIF_PNG, dib24.dib, memory.stream, 0));
  BYTE* data = nullptr;
  DWORD size = 0;
  // An empty encoding counts as a failure, so a zero-byte file never replaces the previous image.
  if (!saved || !FreeImage_AcquireMemory(memory.stream, &data, &size) || size == 0)
    return fail(QStringLiteral("The image ") + target.fileName() + QStringLiteral(" cannot be made."));
  QString failure;
  // data points into the stream's buffer, and the QByteArray copies it before memory closes the
  // stream.
  if (!platform::replaceFileAtomically(imagePath, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
                                       &failure))
    return fail(QStringLiteral("The image ") + target.fileName() + QStringLiteral(" cannot be written (") + failure +
                QStringLiteral(")."));
  return true;
}

}  // namespace map
