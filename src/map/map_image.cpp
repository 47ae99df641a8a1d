#include "map_image.h"

#include <FreeImage.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <cstdio>
#include <cstring>

#include "platform/program_folder.h"
#include "platform/text_file.h"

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

bool ConvertCapture(const QString& bitmapPath, const QString& imagePath, ImageFormat format, int quality,
                    QString* why) {
  auto fail = [why](const QString& text) {
    if (why) *why = text;
    return false;
  };
  const QImage picture(bitmapPath);
  if (picture.isNull())
    return fail(QStringLiteral("The captured picture ") + bitmapPath + QStringLiteral(" cannot be read."));

  Library library;
  Bitmap dib, dib24;
  if (!DibFromImage(picture, dib)) return fail(QStringLiteral("The image library cannot hold the picture."));
  dib24.dib = FreeImage_ConvertTo24Bits(dib.dib);
  if (!dib24.dib) return fail(QStringLiteral("The image library cannot convert the picture."));

  // Written aside, under a hidden name that the uploader's "galecrest_wwa.*"
  // does not match.
  const QFileInfo target(imagePath);
  const QString scratch = platform::asidePath(imagePath);
  QFile::remove(scratch);
  const QByteArray scratchName = QFile::encodeName(scratch);
  const bool saved = format == ImageFormat::Jpeg
                         ? FreeImage_Save(FIF_JPEG, dib24.dib, scratchName.constData(), qBound(0, quality, 100))
                         : FreeImage_Save(FIF_PNG, dib24.dib, scratchName.constData(), 0);
  if (!saved || QFileInfo(scratch).size() <= 0) {
    QFile::remove(scratch);
    return fail(QStringLiteral("The image ") + target.fileName() + QStringLiteral(" cannot be written."));
  }
  if (std::rename(scratchName.constData(), QFile::encodeName(imagePath).constData()) != 0) {
    QFile::remove(scratch);
    return fail(QStringLiteral("The image ") + target.fileName() + QStringLiteral(" cannot replace the old one."));
  }
  return true;
}

}  // namespace map
