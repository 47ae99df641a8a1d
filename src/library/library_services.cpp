#include "library_services.h"

#include "library/bookmark_menu.h"
#include "platform/program_folder.h"

QStringList ProductLibraryServices::BookmarkMenuCaptions() {
  return ::BookmarkMenuCaptions(platform::programFolder());
}

QCoro::Task<platform::DownloadResult> ProductLibraryServices::DownloadText(QString url) {
  return ::DownloadText(inet5_, std::move(url));
}
