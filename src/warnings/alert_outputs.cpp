#include "alert_outputs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/file_roads.h"
#include "platform/message_box.h"
#include "platform/text_file.h"
#include "shell/archive_path.h"
#include "shell/log.h"
#include "shell/program_state.h"
#include "shell/reg_settings.h"
#include "warnings/print_text.h"

namespace {

// A printout of this check was lost and logged.
bool gPrintoutLostThisCheck = false;

SoundOutput*& CurrentOutput() {
  static SoundOutput* output = nullptr;
  return output;
}

// Each pair of blanks becomes one, in one pass from left to right.
QString HalveBlankPairs(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == QLatin1Char(' ') && i + 1 < text.size() && text[i + 1] == QLatin1Char(' ')) ++i;
  }
  return out;
}

}  // namespace

void SetSoundOutput(SoundOutput* output) { CurrentOutput() = output; }

bool PlayAlertSound(const QString& soundPath) {
  if (!soundPath.endsWith(QLatin1String(".wav")) && !soundPath.endsWith(QLatin1String(".mp3"))) {
    LogEvent(QStringLiteral("PlaySound"), 1, QStringLiteral("Not a .wav or .mp3 sound: ") + soundPath);
    return false;
  }
  if (!QFileInfo(soundPath).isFile()) {
    LogEvent(QStringLiteral("PlaySound"), 1, QStringLiteral("Sound file not found: ") + soundPath);
    return false;
  }
  if (CurrentOutput() && !CurrentOutput()->HasDevice()) {
    LogEvent(QStringLiteral("PlaySound"), 1,
             QStringLiteral("No audio device: the alert sound was not played: ") + soundPath);
    return false;
  }
  if (!CurrentOutput() || !CurrentOutput()->Play(soundPath)) {
    LogEvent(QStringLiteral("PlaySound"), 1, QStringLiteral("The sound could not be played: ") + soundPath);
    return false;
  }
  return true;
}

void PlayRunSound(const QString& soundPath) {
  if (PlayAlertSound(soundPath)) return;
  if (CurrentOutput() && !CurrentOutput()->HasDevice()) return;  // logged: the file is not at fault
  platform::showMessageModeless(
      QStringLiteral("One or more of the active audio alerts you have set is connected to an invalid audio file. "
                     "Either change that file or disable the active alert"),
      QStringLiteral("Galecrest Error"), platform::MsgIcon::Critical);
}

bool PrintAlert(const QString& text, const QString& what) {
  if (PrintRichText(text, 1440, 720, 1440, 720)) return true;
  if (!gPrintoutLostThisCheck) {
    gPrintoutLostThisCheck = true;
    LogEvent(QStringLiteral("PrintAlert"), 482,
             (PrinterAvailable() ? QStringLiteral("The printer failed: the alert printout was not printed: ")
                                 : QStringLiteral("No printer is set up: the alert printout was not printed: ")) +
                 what);
  }
  return false;
}

void EndOfAlertCheck() { gPrintoutLostThisCheck = false; }

bool MediaSave(const QString& archiveName, const QString& sourceFile) {
  QString folder = gSettings ? CurrentArchivePath(*gSettings) : QString();
  if (folder.isEmpty()) return false;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  if (!QFileInfo(folder).isDir()) return false;  // no folder: nothing copied, nothing said
  // The name is a file name of the archive folder, never a path elsewhere.
  const QString name = QFileInfo(archiveName).fileName();
  const QString target = folder + name;
  const auto bytes = platform::readWholeFile(sourceFile);
  QString why;
  if (name.isEmpty() || !bytes || !platform::replaceFileAtomically(target, *bytes, &why)) {
    LogEvent(QStringLiteral("MediaSave"), 1,
             QStringLiteral("Cannot copy ") + sourceFile + QStringLiteral(" to ") + target +
                 (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
    platform::showMessageModeless(
        platform::saysDiskFull(why)
            ? QStringLiteral("You have chosen to auto-save this product to your hard drive, yet the disk is full. "
                             "Aborting save function. Please make room on the disk.")
            : QStringLiteral("You have chosen to auto-save this product to your hard drive, yet the directory chosen "
                             "does not exist. Aborting save function. Please create this directory."),
        QStringLiteral("Galecrest Error"), platform::MsgIcon::NoIcon);
    return false;
  }
  return true;
}

QString ParseHeaderText(const QByteArray& product, const QString& label) {
  const QStringList lines = platform::splitLines(product);
  const qsizetype n = lines.size();
  qsizetype i = 0;
  // Reads one line; false past the last one, where the headline falls back
  // to the whole text.
  QString current;
  auto read = [&]() {
    if (i >= n) return false;
    current = lines[i++];
    return true;
  };
  auto atEnd = [&] { return i >= n; };
  auto whole = [&] { return QString::fromLatin1(product); };

  // The heading (the first line longer than 10 characters), then the identifier line.
  while (current.size() <= 10)
    if (!read()) return whole();
  if (!read()) return whole();
  // Tornado, severe thunderstorm ("SVW" as the classification labels it) and
  // flash flood warnings start at their first bullet.
  const bool bullets = label == QLatin1String("TOR") || label == QLatin1String("SVW") ||
                       label == QLatin1String("SVR") || label == QLatin1String("FFW");
  if (bullets) {
    while (!current.contains(QLatin1Char('*')))
      if (!read()) return whole();
  } else {
    while (!current.isEmpty())
      if (!read()) return whole();
  }
  // Join up to the "LAT..." line; the file's last line is not joined.
  QString text;
  while (!atEnd() && !current.contains(QLatin1String("LAT..."))) {
    text += current;
    if (current.size() >= 6) text += QLatin1Char(' ');
    read();
  }
  return HalveBlankPairs(text);
}

QString ParseHeader(const QString& productFile, const QString& label) {
  const auto bytes = platform::readWholeFile(productFile);
  if (!bytes) return QString();
  return ParseHeaderText(*bytes, label);
}
