/*
 * Ties the Text Data tab's request box and buttons to product retrieval, and registers itself both
 * as the tab the commands act on and as the ProductViewer through which retrieval reports back.
 * Each request runs as its own task and returns at once, so results arrive later through the
 * ProductViewer overrides. gVersionIndex is zero for the newest copy and negative for older ones,
 * which become an "n_" prefix on the identifier. A five-second timer repaints the
 * current/not-current box from the stored expiry until that expiry has passed.
 */
#include "viewer_tab.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>

#include "library/windows/find_window.h"
#include "platform/busy_pointer.h"
#include "platform/message_box.h"
#include "shell/commands.h"
#include "shell/main_frame.h"
#include "shell/program_state.h"
#include "warnings/print_text.h"

namespace {

// Set by the constructor; the destructor clears it only while it still points at that object.
ViewerTab* gViewerTab = nullptr;

// One request to its end, with the hourglass; the handler does not wait.
QCoro::Task<> RunRequest(QString id, std::function<void()> after) {
  // Held across the co_await, so the busy pointer stays up until the retrieval ends, not just
  // until the handler returns.
  platform::BusyPointer hourglass;
  co_await GetProduct(id, QString(), true, true);
  // Runs once the retrieval is over, whatever it found.
  if (after) after();
}

}  // namespace

ViewerTab::ViewerTab(const TextDataTab& tab) : QObject(tab.window), tab_(tab) {
  // The filter sees keys before the box does, so eventFilter can take Enter away from it.
  tab_.txtRequest->installEventFilter(this);
  // Only a change of the identifier takes away what belongs to the product
  // on display; keys that move, select or copy leave it.
  connect(tab_.txtRequest, &QLineEdit::textEdited, this, [this] { ForgetShownProduct(); });
  connect(tab_.cmdPrevious, &QPushButton::clicked, this, [this] { Previous(); });
  connect(tab_.cmdNext, &QPushButton::clicked, this, [this] { Next(); });
  connect(tab_.cmdLatest, &QPushButton::clicked, this, [this] { Latest(); });
  connect(tab_.cmdClear, &QPushButton::clicked, this, [this] { Clear(); });
  connect(tab_.cmdPrint, &QPushButton::clicked, this, [this] { Print(); });
  // The box turns red within seconds of the end of the shown product's
  // grace.
  clockWatch_ = new QTimer(this);
  clockWatch_->setInterval(5000);
  connect(clockWatch_, &QTimer::timeout, this, [this] { ShowCurrentState(); });
  gViewerTab = this;
  SetProductViewer(this);
}

ViewerTab::~ViewerTab() {
  if (gViewerTab == this) gViewerTab = nullptr;
  // A newer tab that has since become the viewer is left in place.
  if (&Viewer() == this) SetProductViewer(nullptr);
}

bool ViewerTab::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tab_.txtRequest && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      RequestKey(key);
      // Returning true keeps Enter from reaching the line edit.
      return true;  // swallowed
    }
  }
  return QObject::eventFilter(watched, event);
}

void ViewerTab::ForgetShownProduct() {
  SetVersionButtonsEnabled(false);
  // Zero is the newest copy; the next Previous steps back from there.
  gVersionIndex = 0;
  tab_.lblVersion->clear();
  SetBookmarkControlsEnabled(false);
  SetRefreshEnabled(false);
}

void ViewerTab::RequestKey(int key) {
  ForgetShownProduct();
  // Any other key still drops the shown product's controls.
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
  // Example: "ABC" has three characters, so the user is warned and the text is selected to be
  // typed over.
  if (tab_.txtRequest->text().size() < 8) {
    platform::showMessage(QStringLiteral("All EMWIN Products are required to have 8 characters."),
                          QStringLiteral("Galecrest"), platform::MsgIcon::Exclamation);
    tab_.txtRequest->selectAll();
    return;
  }
  Request(tab_.txtRequest->text());
}

// Identifiers go out in upper case whatever was typed.
void ViewerTab::Request(const QString& id) { RunRequest(id.toUpper(), {}); }

void ViewerTab::Refresh() { Request(tab_.txtRequest->text()); }

void ViewerTab::Latest() {
  gVersionIndex = 0;
  tab_.lblVersion->clear();
  Request(tab_.txtRequest->text());
}

void ViewerTab::ShowVersionLabel() {
  tab_.lblVersion->setText(gVersionIndex == 0 ? QString() : QString::number(gVersionIndex) + QLatin1Char(':'));
}

// Steps toward the newest copy. Example: from -3 the index becomes -2 and "2_" goes in front of
// the identifier; from -1 it reaches 0 and the plain identifier is requested; from 0 it would
// reach 1, is put back to 0, and the newest is requested again.
void ViewerTab::Next() {
  gVersionIndex += 1;
  QString id = tab_.txtRequest->text();
  if (gVersionIndex < 0) {
    id = QString::number(-gVersionIndex) + QLatin1Char('_') + id;
  } else {
    gVersionIndex = 0;
  }
  // The label is drawn only after the request, and only while this tab is still the registered
  // one.
  RunRequest(id.toUpper(), [this] {
    if (gViewerTab == this) ShowVersionLabel();
  });
}

void ViewerTab::Previous() {
  gVersionIndex -= 1;
  // Example with emwinVersions of 5: steps to -1 through -4 request "1_" to "4_"; a step to -5
  // fails here, is undone, and the user is told no older copy is stored.
  if (-gVersionIndex < Options().emwinVersions) {
    const QString id = QString::number(-gVersionIndex) + QLatin1Char('_') + tab_.txtRequest->text();
    RunRequest(id.toUpper(), [this] {
      if (gViewerTab == this) ShowVersionLabel();
    });
    return;
  }
  gVersionIndex += 1;
  platform::showMessage(QStringLiteral("There are no more versions of this product on your hard drive."),
                        QStringLiteral("Galecrest Error"), platform::MsgIcon::NoIcon);
}

void ViewerTab::Clear() {
  tab_.rtfEMWIN->clear();
  tab_.txtRequest->clear();
  tab_.txtRequest->setFocus();
  tab_.txtRequest->setCursorPosition(0);
  HideCurrent();
  shownId_.clear();
  SetVersionButtonsEnabled(false);
}

void ViewerTab::Print() { PrintForUser(tab_.rtfEMWIN->toPlainText(), 1440, 720, 1440, 720); }

void ViewerTab::StatusMessage() {
  SetBookmarkControlsEnabled(false);
  SetRefreshEnabled(false);
  Frame().SetStatus(QStringLiteral("Retrieving Galecrest Status Message "));
  // Goes straight to Request, so RequestKey's eight-character check is not applied.
  Request(QStringLiteral("GCSTATUS"));
}

void ViewerTab::SetVersionButtonsEnabled(bool enabled) {
  for (QPushButton* b : {tab_.cmdPrevious, tab_.cmdNext, tab_.cmdLatest}) b->setEnabled(enabled);
}

void ViewerTab::SetBookmarkControlsEnabled(bool enabled) { Frame().SetCommandEnabled(Command::BookmarkAdd, enabled); }

void ViewerTab::SetRefreshEnabled(bool enabled) { Frame().SetCommandEnabled(Command::RefreshProduct, enabled); }

void ViewerTab::ShowExpiry(Stamp expiry) {
  shownExpiry_ = expiry;
  ShowCurrentState();
  tab_.CurrentBox->show();
  tab_.lblCurrent->show();
  clockWatch_->start();
}

void ViewerTab::ShowCurrentState() {
  // Nothing to draw before ShowExpiry has stored an expiry, or after HideCurrent.
  if (!shownExpiry_) return;
  const bool current = ProductIsCurrent(*shownExpiry_);
  QPalette palette = tab_.CurrentBox->palette();
  palette.setColor(QPalette::Window, current ? QColor(0, 255, 0) : QColor(255, 0, 0));
  tab_.CurrentBox->setPalette(palette);
  tab_.lblCurrent->setText(current ? QStringLiteral("Displayed product is current")
                                   : QStringLiteral("Displayed product is not current"));
  if (!current) clockWatch_->stop();  // an expiry that has passed stays passed
}

void ViewerTab::HideCurrent() {
  shownExpiry_.reset();
  clockWatch_->stop();
  tab_.CurrentBox->hide();
  tab_.lblCurrent->hide();
}

// The product on display stays when the request that failed was for it (an
// older version that is missing); another identifier's failure leaves
// nothing shown under it, save what the user keeps by "Accumulate".
void ViewerTab::ShowNothingFor(const QString& id) {
  // An empty shownId_ never matches, so a failure while nothing is shown still clears; the
  // comparison ignores case because requests go out in upper case.
  if (!shownId_.isEmpty() && id.compare(shownId_, Qt::CaseInsensitive) == 0) return;
  HideCurrent();
  // With Accumulate on, the earlier text stays; only the indicator and the remembered identifier
  // go.
  if (!Accumulate()) tab_.rtfEMWIN->clear();
  shownId_.clear();
}

bool ViewerTab::Accumulate() const { return tab_.chkAccum->isChecked(); }

// With inFront the new text is put before what is already shown, so the latest product is on top.
void ViewerTab::ShowText(const QString& text, bool inFront) {
  // Product text is plain text, never markup.
  if (inFront)
    tab_.rtfEMWIN->setPlainText(text + tab_.rtfEMWIN->toPlainText());
  else
    tab_.rtfEMWIN->setPlainText(text);
}

void ViewerTab::ShowRequest(const QString& id) {
  shownId_ = id;
  tab_.txtRequest->setText(id);
  if (tab_.window->isMinimized()) tab_.window->showNormal();
  tab_.tabs->setCurrentIndex(3);
  tab_.txtRequest->setFocus();
  tab_.txtRequest->selectAll();
}

void ViewerTab::SelectRequest() { tab_.txtRequest->selectAll(); }

void ViewerTab::SetVersionLabel(const QString& text) { tab_.lblVersion->setText(text); }

void InstallViewerTab() {
  // Each built tab gets a controller owned by the tab's window, its QObject parent; the newest
  // becomes gViewerTab.
  SetTextDataTabHook([](TextDataTab& tab) { new ViewerTab(tab); });
  CommandTable& commands = CommandTable::Instance();
  // These commands do nothing while no tab is registered.
  commands.Install(Command::RefreshProduct, [](int) {
    if (gViewerTab) gViewerTab->Refresh();
  });
  commands.Install(Command::StatusMessage, [](int) {
    if (gViewerTab) gViewerTab->StatusMessage();
  });
  commands.Install(Command::Find, [](int) {
    if (gViewerTab) FindWindow::ShowFor(gViewerTab->Tab().rtfEMWIN);
  });
}
