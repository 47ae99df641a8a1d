#pragma once
// The national and tropical product items of the main window and of the
// shared text window, and whether each is enabled: one model for both
// windows.  The main window's items are shown through the frame; the shared
// text window follows the model while it exists.  The text window's flags
// are made the first time something touches them, by the window's load
// rule (an item is enabled when its stored file is there), which also
// creates the shared window, hidden, through an installed hook.

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

struct ProductItemInfo {
  const char* name;         // "mnuWWPub"
  const char* textCaption;  // the caption in the text window
  const char* folder;       // "national" or "tropical"
  const char* pattern;      // the stored file that enables it ("*SELMKC.TXT", "ww.png")
};
// The 30 product items in menu order.
const std::vector<ProductItemInfo>& ProductItemTable();
const ProductItemInfo* FindProductItem(const QString& name);

// A regular file of the program folder's subfolder matches the pattern,
// letter case ignored.
bool StoredFileExists(const QString& folder, const QString& pattern);
// The load rule: the item's stored file is there (the Atlantic storm
// bulletins also count a "*WTNT6*.TXT" file).
bool ItemFileExists(const QString& name);

class ProductItems : public QObject {
  Q_OBJECT
 public:
  enum Window { Main = 0, Text = 1 };
  static ProductItems& Instance();

  bool Enabled(Window window, const QString& name) const;
  void SetEnabled(Window window, const QString& name, bool enabled);

  // The shared text window was made (its load rule runs on the flags) or is gone.
  void TextWindowLoaded();
  void TextWindowGone();
  bool TextWindowExists() const { return textLoaded_; }
  // Makes the shared text window (hidden); installed by the windows.
  std::function<void()> ensureTextWindow;

  // Everything disabled again (tests).
  void Reset();

 signals:
  void changed(int window, const QString& name, bool enabled);

 private:
  QHash<QString, bool> flags_[2];
  bool textLoaded_ = false;
};
