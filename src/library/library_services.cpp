#include "library_services.h"

#include "library/bookmark_menu.h"
#include "library/download_text.h"
#include "platform/program_folder.h"

QStringList ProductLibraryServices::BookmarkMenuCaptions() {
  return ::BookmarkMenuCaptions(platform::programFolder());
}

Transfer& ProductLibraryServices::LibraryTransfer() { return Inet5(); }

QString ProductLibraryServices::DownloadText(const QString& url) { return ::DownloadText(url); }
