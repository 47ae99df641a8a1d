// gcupload: puts the saved map images on the user's FTP server and ends.
#include <QCoreApplication>

#include "uploader/uploader.h"

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  return RunUpload();
}
