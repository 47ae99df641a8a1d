#pragma once
// frmTEXT: the text viewer window.  A read-only text area with an
// "Accumulate" box and the menus File, Edit, National and Tropical; the
// National and Tropical menus show the stored national and tropical
// products.
//
// One program-wide shared window (SharedTextWindow) is filled by the
// national and tropical viewers, whose fetch cycles also enable and disable
// its product items; every OpenTextWindow call opens a separate window.
// Every window applies the same enabling rule when it is made: a product
// item is enabled when its stored file is in the program folder.  Escape
// closes a window as File, Close does; a window is deleted when it closes.

#include <QHash>
#include <QMainWindow>
#include <QString>

class QAction;
class QCheckBox;
class QPlainTextEdit;

class TextWindow : public QMainWindow {
 public:
  explicit TextWindow(QWidget* parent = nullptr);
  ~TextWindow() override;

  // The text, always shown as plain text (nothing in it is taken as markup).
  void SetText(const QString& text);
  // A formatted document (HTML), for documents that carry their own formatting.
  void SetRichText(const QString& html);
  // The text as plain text.
  QString Text() const;
  // "Accumulate" (chkAccum) is ticked.
  bool Accumulate() const;

  // Enables or disables a product item ("mnuWW" ... "mnuEPACTWD") or one of
  // the submenus "mnuWWBox" and "mnuSPCOutlook"; other names do nothing.
  void SetProductItemEnabled(const QString& item, bool enabled);
  bool ProductItemEnabled(const QString& item) const;

  // The File and Edit commands.
  void ClearText();  // mnuClear_Click: "Clear Text Box"
  void CloseText();  // mnuClose_Click: empties the text, then closes
  void CopyText();   // mnuCopy_Click: the selection to the clipboard, as plain text
  void PrintText();  // mnuPrint_Click: the plain text on the printer

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus();
  void ApplyEnablingRule();
  void RunProductItem(const QString& item);

  QPlainTextEdit* RichTextBox1 = nullptr;
  QCheckBox* chkAccum = nullptr;
  // The product items and the two submenus that can be disabled, by name.
  QHash<QString, QAction*> items_;
};

// The shared window: made, with the enabling rule applied, when the slot is
// empty (it is then hidden until a viewer shows it).  Its closing empties
// the slot, so that the next use makes a new window.
TextWindow& SharedTextWindow();

// Opens a separate window showing text as plain text under the caption
// (modeless); each call opens a further window.
TextWindow* OpenTextWindow(const QString& caption, const QString& text);

// Installs the library's windows: the text windows that others open and
// the "Text Data" tab's controller with its commands.
void InstallLibraryWindows();
