#pragma once
// The archive folder, into which the "Save" alert copies each new product.
// The archive folder dialog's path box is the archive path in force while
// the dialog is open; otherwise the stored "SavePath" is.

#include <QString>
#include <functional>
#include <optional>

class CRegSettings;

// What the dialog shows after its load: the drive, the folder of the tree
// and the archive path (stored values that no longer exist fall back to
// the program folder and its archive folder).
struct ArchiveChoice {
  QString drive;
  QString dir;
  QString path;
};
ArchiveChoice LoadArchiveChoice(const CRegSettings& settings);

// The open dialog's path box; the dialog installs it while it is open.
void SetOpenArchiveDialogPath(std::function<std::optional<QString>()> path);

// The archive path the archive copy uses: the open dialog's box, else the
// stored path (or the default when it no longer exists).
QString CurrentArchivePath(const CRegSettings& settings);
