#pragma once
// The "Text Data" tab's controller: the request box and its buttons, the
// stepping through stored versions, Clear, Print, and the viewer that
// product retrieval shows its products in.  The current/not-current box
// speaks of the product shown, by its expiry and the time now: it turns red
// ten minutes after the expiry (ProductIsCurrent),
// checked every five seconds, and goes with a product that a request for
// another identifier replaced with nothing.

#include <QObject>
#include <QTimer>
#include <optional>

#include "library/product_retrieval.h"
#include "shell/windows/main_window.h"

class ViewerTab : public QObject, public ProductViewer {
 public:
  explicit ViewerTab(const TextDataTab& tab);
  ~ViewerTab() override;

  // The handlers of the tab, for its controls and for tests.  A request runs
  // as a task of its own; the handlers return at once.
  void RequestKey(int key);  // txtRequest_KeyPress: Enter requests the identifier
  // A change of the identifier: the version buttons, Refresh and the
  // bookmark controls go, and the version index returns to the newest.
  void ForgetShownProduct();
  void Refresh();        // cmdRefresh_Click
  void Latest();         // cmdLatest_Click
  void Next();           // cmdNext_Click
  void Previous();       // cmdPrevious_Click
  void Clear();          // cmdClear_Click
  void Print();          // cmdPrint_Click
  void StatusMessage();  // mnuStatus_Click

  // ProductViewer.
  void SetVersionButtonsEnabled(bool enabled) override;
  void SetBookmarkControlsEnabled(bool enabled) override;
  void SetRefreshEnabled(bool enabled) override;
  void ShowExpiry(Stamp expiry) override;
  void ShowNothingFor(const QString& id) override;
  bool Accumulate() const override;
  void ShowText(const QString& text, bool inFront) override;
  void ShowRequest(const QString& id) override;
  void SelectRequest() override;
  void SetVersionLabel(const QString& text) override;

  const TextDataTab& Tab() const { return tab_; }

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void Request(const QString& id);
  void ShowVersionLabel();
  // The indicator as the shown product's expiry and the clock make it.
  void ShowCurrentState();
  void HideCurrent();
  TextDataTab tab_;
  std::optional<Stamp> shownExpiry_;  // of the product the indicator speaks of
  QString shownId_;                   // the identifier of the product shown
  QTimer* clockWatch_ = nullptr;      // the indicator follows the time
};

// Installs the tab's controller when the main window is built, and the
// commands of the tab (Refresh, status message, Find).
void InstallViewerTab();
