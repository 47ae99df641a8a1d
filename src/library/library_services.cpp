/*
 * Implements the shell's LibraryService for the product library by handing each call to a hook the
 * windows install: a text-viewer opener, a switch for the browser's Internet item, and the shared
 * text window's three parts. A call made before its hook is installed does nothing, or answers
 * false or an empty text. Downloads and LibraryTransfer both use the one program-wide transfer
 * control from ProgramLibraryTransfer.
 */
#include "library_services.h"

#include "library/bookmarks.h"
#include "library/product_retrieval.h"
#include "platform/program_folder.h"

QStringList ProductLibraryServices::BookmarkMenuCaptions() {
  // Load runs on every call, so the menu gets the captions as Load leaves them now, not a list
  // kept from an earlier call.
  BookmarkList::Instance().Load();
  return BookmarkList::Instance().Captions();
}

QCoro::Task<platform::DownloadResult> ProductLibraryServices::DownloadText(QString url) {
  return ::DownloadText(ProgramLibraryTransfer(), std::move(url));
}

namespace {
// A function-local static exists from its first use, so a hook can be installed from any file
// whatever the order of static initialisation.
std::function<void(const QString&, const QString&)>& Opener() {
  static std::function<void(const QString&, const QString&)> opener;
  return opener;
}
}  // namespace

void SetTextWindowOpener(std::function<void(const QString& caption, const QString& text)> opener) {
  Opener() = std::move(opener);
}

void ProductLibraryServices::ShowTextWindow(const QString& caption, const QString& text) {
  if (Opener()) Opener()(caption, text);
}

namespace {
std::function<void(bool)>& InternetVisibility() {
  static std::function<void(bool)> apply;
  return apply;
}
}  // namespace

void SetBrowserInternetVisibility(std::function<void(bool visible)> apply) { InternetVisibility() = std::move(apply); }

void ProductLibraryServices::SetBrowserInternetVisible(bool visible) {
  if (InternetVisibility()) InternetVisibility()(visible);
}

namespace {
SharedTextHooks& SharedHooks() {
  static SharedTextHooks hooks;
  return hooks;
}
}  // namespace

void SetSharedTextHooks(SharedTextHooks hooks) { SharedHooks() = std::move(hooks); }

bool ProductLibraryServices::SharedTextAccumulates() {
  // With no accumulates hook installed, the answer is false.
  return SharedHooks().accumulates ? SharedHooks().accumulates() : false;
}

QString ProductLibraryServices::SharedText() { return SharedHooks().text ? SharedHooks().text() : QString(); }

void ProductLibraryServices::ShowSharedText(const QString& caption, const QString& text) {
  if (SharedHooks().show) SharedHooks().show(caption, text);
}

Transfer& ProductLibraryServices::LibraryTransfer() { return ProgramLibraryTransfer(); }
