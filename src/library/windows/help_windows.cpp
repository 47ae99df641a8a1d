/*
 * Builds the three modeless Help windows (about, glossary, safety tips) and installs the commands
 * that open them. Each window class keeps its single instance in a per-type static QPointer slot:
 * Shared() creates the window when the slot is empty, and the destructor clears the slot. Closing
 * a window deletes it, so the next command builds a fresh one. The glossary window fills its
 * definition pane from the list selection or from a typed prefix. The safety window loads the HTML
 * page, title and pictures for whichever radio button is checked. Shipped HTML pages are read from
 * the program folder through ShippedHtml.
 */
#include "help_windows.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "library/glossary.h"
#include "library/weather_pages.h"
#include "library/windows/text_window.h"
#include "platform/file_roads.h"
#include "platform/message_box.h"
#include "platform/open_external.h"
#include "platform/program_folder.h"
#include "platform/servers.h"
#include "shell/commands.h"
#include "shell/log.h"
#include "shell/windows/image_catalogue.h"
#include "version.h"
#include "warnings/print_text.h"

namespace {

// One slot per window type, created on first call and shared by Shared(), IfOpen() and the
// destructor. A QPointer reads back as null once its window is deleted, so a stale pointer is
// never returned.
template <typename W>
QPointer<W>& Slot() {
  static QPointer<W> slot;
  return slot;
}

// Sets the object name and returns the same widget, so creation, naming and assignment fit in one
// expression.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

// Makes a word-wrapped Arial label so that long text breaks to the width of the layout.
QLabel* ArialLabel(const QString& text) {
  auto* label = new QLabel(text);
  label->setFont(QFont(QStringLiteral("Arial")));
  label->setWordWrap(true);
  return label;
}

QString WebSiteAddress() { return platform::serverAddress(platform::kWebSite); }

}  // namespace

// Reads the whole file at programPath(fileName) and decodes it as UTF-8. When the read yields
// nothing, it logs the file name under "Help" at level 1 and returns an empty string, so callers
// show an empty page rather than failing.
QString ShippedHtml(const QString& fileName) {
  const auto bytes = platform::readWholeFile(platform::programPath(fileName));
  if (!bytes) {
    LogEvent(QStringLiteral("Help"), 1, QStringLiteral("The text ") + fileName + QStringLiteral(" cannot be read."));
    return QString();
  }
  return QString::fromUtf8(*bytes);
}

// --- About -------------------------------------------------------------------

AboutWindow& AboutWindow::Shared() {
  // Only the first call, or the first call after the window has closed and been deleted,
  // constructs a window; later calls return the same one.
  if (!Slot<AboutWindow>()) Slot<AboutWindow>() = new AboutWindow;
  return *Slot<AboutWindow>();
}

// Unlike Shared(), this never creates a window and returns null when none is open.
AboutWindow* AboutWindow::IfOpen() { return Slot<AboutWindow>(); }

AboutWindow::AboutWindow() : QDialog(nullptr) {
  setObjectName(QStringLiteral("frmGCAbout"));
  setWindowTitle(QStringLiteral("About Galecrest"));
  // Closing deletes the window; the destructor then empties the slot, and the next Shared() builds
  // a new one.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  Image1 = Named(new QLabel, "Image1");
  Image1->setPixmap(MainImagePixmap(MainImage::Program, 64));
  auto* heading = new QLabel(QStringLiteral("Galecrest"));
  heading->setFont(QFont(QStringLiteral("Arial"), 18, QFont::Bold));
  lblAbout = Named(ArialLabel(QStringLiteral("Version: %1.%2 %3")
                                  .arg(kVersionMajor)
                                  .arg(kVersionMinor)
                                  .arg(QLatin1String(kVersionComment))),
                   "lblAbout");
  auto* purpose = ArialLabel(QStringLiteral(
      "Provides customized, automated access to critical weather information from the National Weather Service."));
  auto* warning = new QLabel(QStringLiteral(
      "Warning: Kestrelon Inc. takes no responsiblity for the reliability of the data accessed in this program and "
      "does not assure its availability. Actions to protect life and property through the use of this program are "
      "at the risk of the the user only."));
  warning->setWordWrap(true);
  auto* contact = ArialLabel(QStringLiteral("Contact Points are:"));
  // The contact line puts ten spaces between the web address and the support e-mail address.
  auto* points = Named(ArialLabel(QStringLiteral("Internet: ") + WebSiteAddress() + QString(10, QLatin1Char(' ')) +
                                  QStringLiteral("E-mail: ") + SupportAddress()),
                       "lblContact");
  cmdFeedback = Named(new QPushButton(QStringLiteral("Send Feedback")), "cmdFeedback");
  cmdWebsite = Named(new QPushButton(QStringLiteral("&Web Site")), "cmdWebsite");
  cmdLicense = Named(new QPushButton(QStringLiteral("&License Info")), "cmdLicense");
  cmdOK = Named(new QPushButton(QStringLiteral("OK")), "cmdOK");

  auto line = [] {
    auto* l = new QFrame;
    l->setFrameShape(QFrame::HLine);
    l->setFrameShadow(QFrame::Sunken);
    return l;
  };
  auto* top = new QHBoxLayout;
  top->addWidget(Image1, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->addWidget(heading);
  texts->addWidget(lblAbout);
  texts->addWidget(purpose);
  top->addLayout(texts, 1);
  auto* buttons = new QVBoxLayout;
  // The buttons are stacked in this order, with a stretch below them so that they stay at the top
  // of their column.
  for (QPushButton* b : {cmdOK, cmdFeedback, cmdWebsite, cmdLicense}) buttons->addWidget(b);
  buttons->addStretch();
  top->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(line());
  layout->addWidget(warning);
  layout->addWidget(line());
  layout->addWidget(contact);
  layout->addWidget(points);
  resize(560, 320);

  connect(cmdFeedback, &QPushButton::clicked, this, [this] { Feedback(); });
  connect(cmdWebsite, &QPushButton::clicked, this, [this] { WebSite(); });
  connect(cmdLicense, &QPushButton::clicked, this, [this] { License(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { close(); });
}

AboutWindow::~AboutWindow() {
  // The slot is cleared only if it still points at this window, so deleting any other instance
  // leaves the shared pointer untouched.
  if (Slot<AboutWindow>() == this) Slot<AboutWindow>() = nullptr;
}

void AboutWindow::Feedback() {
  // When the mail link cannot be handed to the system, a message box shows the support address, so
  // the user can still write by hand.
  if (!platform::openExternal(SupportMailUrl()))
    platform::showMessage(
        QStringLiteral("Could not open default e-mail program. If you wish to send me feedback, e-mail us at ") +
            SupportAddress(),
        QStringLiteral("Galecrest Error"), platform::MsgIcon::NoIcon);
}

void AboutWindow::WebSite() { platform::openExternalOrSay(QUrl(WebSiteAddress())); }

void AboutWindow::License() {
  // Opens a new text window with no text, then replaces its contents with license.html as
  // formatted HTML. If the file cannot be read, the window stays empty.
  TextWindow* window = OpenTextWindow(QStringLiteral("Galecrest License Agreement"), QString());
  window->SetRichText(ShippedHtml(QStringLiteral("license.html")));
}

// --- Glossary ----------------------------------------------------------------

GlossaryWindow& GlossaryWindow::Shared() {
  if (!Slot<GlossaryWindow>()) Slot<GlossaryWindow>() = new GlossaryWindow;
  return *Slot<GlossaryWindow>();
}

GlossaryWindow* GlossaryWindow::IfOpen() { return Slot<GlossaryWindow>(); }

GlossaryWindow::GlossaryWindow() : QDialog(nullptr) {
  setObjectName(QStringLiteral("frmGlossary"));
  setWindowTitle(QStringLiteral("Galecrest Severe Weather Glossary"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  auto* label9 = Named(ArialLabel(QStringLiteral(
                           "This glossary contains severe weather definitions as well as the criteria the NWS uses to "
                           "issue warnings, statements, and advisories. Either use the scroll bar or type in the text "
                           "box to access the glossary.")),
                       "Label9");
  // The list and the field draw their text in the palette's base colour on a navy background. The
  // list's rule is wrapped in a QListWidget selector before it is applied.
  const QString colours =
      QStringLiteral("color: %1; background-color: rgb(0, 0, 128);").arg(palette().color(QPalette::Base).name());
  wordlistText = Named(new QLineEdit, "wordlistText");
  wordlist = Named(new QListWidget, "wordlist");
  wordlistText->setStyleSheet(colours);
  wordlist->setStyleSheet(QStringLiteral("QListWidget { ") + colours + QStringLiteral(" }"));
  wordlist->addItems(GlossaryTerms());
  txtGlossary = Named(new QPlainTextEdit, "txtGlossary");
  txtGlossary->setReadOnly(true);
  txtGlossary->setStyleSheet(QStringLiteral("color: white; background-color: rgb(0, 0, 128);"));
  txtGlossary->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  cmdGlossaryPrint = Named(new QPushButton(QStringLiteral("Print Definition")), "cmdGlossaryPrint");

  auto* left = new QVBoxLayout;
  left->setSpacing(0);
  left->addWidget(wordlistText);
  left->addWidget(wordlist, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(txtGlossary, 1);
  right->addWidget(cmdGlossaryPrint, 0, Qt::AlignRight);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left, 2);
  columns->addLayout(right, 3);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label9);
  layout->addLayout(columns, 1);
  resize(720, 420);

  // This also fires when Pick moves the selection, and it fires with -1 when the selection is
  // cleared; Choose ignores that row.
  connect(wordlist, &QListWidget::currentRowChanged, this, [this](int row) { Choose(row); });
  // Typing in the field picks the first term that begins with it.
  connect(wordlistText, &QLineEdit::textEdited, this, [this](const QString& text) { Pick(text); });
  connect(cmdGlossaryPrint, &QPushButton::clicked, this, [this] { PrintDefinition(); });
}

GlossaryWindow::~GlossaryWindow() {
  if (Slot<GlossaryWindow>() == this) Slot<GlossaryWindow>() = nullptr;
}

void GlossaryWindow::Choose(int row) {
  // Out-of-range rows, including the -1 sent when the selection is cleared, leave the field and
  // the definition as they were.
  if (row < 0 || row >= wordlist->count()) return;
  const QString term = wordlist->item(row)->text();
  // While Pick is moving the selection, typing_ is set, so the user's partial text in the field is
  // not overwritten by the full term.
  if (!typing_) wordlistText->setText(term);
  txtGlossary->setPlainText(LookupGlossary(term));
}

void GlossaryWindow::Pick(const QString& typed) {
  int found = -1;
  // The search is a case-insensitive prefix match and stops at the first hit. For example, typing
  // "tor" over the list "Thunderstorm", "Tornado" selects row 1, "Tornado". Empty text skips the
  // loop and counts as no match.
  for (int i = 0; !typed.isEmpty() && i < wordlist->count(); ++i)
    if (wordlist->item(i)->text().startsWith(typed, Qt::CaseInsensitive)) {
      found = i;
      break;
    }
  if (found < 0) {  // no term: nothing chosen, no definition
    wordlist->setCurrentRow(-1);
    txtGlossary->clear();
    return;
  }
  // typing_ is set around setCurrentRow, because that call runs Choose synchronously through
  // currentRowChanged.
  typing_ = true;
  wordlist->setCurrentRow(found);
  typing_ = false;
  // The found term is scrolled to the top of the list, so the terms that follow it are visible
  // under it.
  wordlist->scrollToItem(wordlist->item(found), QAbstractItemView::PositionAtTop);
}

// Prints whatever definition is showing, with the same margin value, 720, on all four sides.
void GlossaryWindow::PrintDefinition() { PrintForUser(txtGlossary->toPlainText(), 720, 720, 720, 720); }

// --- Safety tips -------------------------------------------------------------

SafetyWindow& SafetyWindow::Shared() {
  if (!Slot<SafetyWindow>()) Slot<SafetyWindow>() = new SafetyWindow;
  return *Slot<SafetyWindow>();
}

SafetyWindow* SafetyWindow::IfOpen() { return Slot<SafetyWindow>(); }

SafetyWindow::SafetyWindow() : QDialog(nullptr) {
  setObjectName(QStringLiteral("frmSafety"));
  setWindowTitle(QStringLiteral("Severe Weather Safety Tips"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  lblSafety = Named(new QLabel, "lblSafety");
  lblSafety->setAlignment(Qt::AlignCenter);
  QFont title(QStringLiteral("Arial"));
  title.setPointSizeF(20.25);
  title.setBold(true);
  lblSafety->setFont(title);
  Image1 = Named(new QLabel, "Image1");
  Image2 = Named(new QLabel, "Image2");
  auto* frame = Named(new QGroupBox, "Frame1");
  auto* grid = new QGridLayout(frame);
  const char* captions[] = {"Flash Flood Safety", "Lightning Safety", "Tornado Safety", "Hurricane Safety"};
  // Grid row i % 2 and column i / 2 give two columns: flash flood over lightning in the first,
  // tornado over hurricane in the second.
  for (int i = 0; i < 4; ++i) {
    optTips[i] = new QRadioButton(QLatin1String(captions[i]));
    optTips[i]->setObjectName(QStringLiteral("optTips%1").arg(i));
    grid->addWidget(optTips[i], i % 2, i / 2);
    // Switching buttons emits toggled twice, once for the button turned off and once for the one
    // turned on. Reacting only to on runs ShowTopic once per switch.
    connect(optTips[i], &QRadioButton::toggled, this, [this](bool on) {
      if (on) ShowTopic();
    });
  }
  rtfSafety = Named(new QTextBrowser, "rtfSafety");
  rtfSafety->setReadOnly(true);
  // Links in the safety pages are not followed inside the browser.
  rtfSafety->setOpenLinks(false);

  auto line = [] {
    auto* l = new QFrame;
    l->setFrameShape(QFrame::HLine);
    l->setFrameShadow(QFrame::Sunken);
    return l;
  };
  auto* middle = new QHBoxLayout;
  middle->addWidget(Image1);
  middle->addStretch();
  middle->addWidget(frame);
  middle->addStretch();
  middle->addWidget(Image2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblSafety);
  layout->addWidget(line());
  layout->addLayout(middle);
  layout->addWidget(line());
  layout->addWidget(rtfSafety, 1);
  resize(640, 560);
  // Checking the first button emits toggled and runs ShowTopic. It must come after every widget
  // that ShowTopic touches has been created.
  optTips[0]->setChecked(true);  // Form_Load shows the selected topic
}

SafetyWindow::~SafetyWindow() {
  if (Slot<SafetyWindow>() == this) Slot<SafetyWindow>() = nullptr;
}

void SafetyWindow::ShowTopic() {
  struct Topic {
    const char* title;
    MainImage picture;
    const char* file;
  };
  // The entries are in the same order as the radio buttons' captions, so a button's index selects
  // its topic.
  static const Topic topics[] = {{"Flash Flood Safety", MainImage::Flood, "flood.html"},
                                 {"Lightning Safety", MainImage::Lightning, "ltg.html"},
                                 {"Tornado Safety", MainImage::Tornado, "torn.html"},
                                 {"Hurricane Safety", MainImage::Hurricane, "hurr.html"}};
  // Only the first three buttons are tested; if none of them is checked, index 3, the hurricane
  // entry, is used.
  int chosen = 3;  // none of the first three: the hurricane
  for (int i = 0; i < 3; ++i)
    if (optTips[i]->isChecked()) {
      chosen = i;
      break;
    }
  const Topic& topic = topics[chosen];
  lblSafety->setText(QLatin1String(topic.title));
  // Both side images show the topic's picture at 96 pixels.
  Image1->setPixmap(MainImagePixmap(topic.picture, 96));
  Image2->setPixmap(MainImagePixmap(topic.picture, 96));
  rtfSafety->setHtml(ShippedHtml(QLatin1String(topic.file)));
}

void InstallHelpWindows() {
  CommandTable& commands = CommandTable::Instance();
  // Each command ignores its integer argument. show() followed by raise() brings an already open
  // window to the front instead of opening a second copy.
  commands.Install(Command::About, [](int) {
    AboutWindow& about = AboutWindow::Shared();
    about.show();
    about.raise();
  });
  commands.Install(Command::Glossary, [](int) {
    GlossaryWindow& glossary = GlossaryWindow::Shared();
    glossary.show();
    glossary.raise();
  });
  commands.Install(Command::SafetyTips, [](int) {
    SafetyWindow& safety = SafetyWindow::Shared();
    safety.show();
    safety.raise();
  });
}
