#pragma once
// The outputs the alerts share: the alert sound, the printout, the archive
// copy of a product ("Save"), and the headline text a crawler scrolls and a
// pager gets.

#include <QByteArray>
#include <QString>

// Plays sound files; the program installs one on the desktop's audio, tests
// their own.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Starts playing the file (stopping a sound still playing) and returns at
  // once; false when the file cannot be played.
  virtual bool Play(const QString& path) = 0;
  // False when the computer has no device to play a sound on.
  virtual bool HasDevice() const { return true; }
};
void SetSoundOutput(SoundOutput* output);

// Plays a ".wav" or ".mp3" sound (the ending compared exactly) without
// waiting for its end; a new sound cuts off one still playing.  False, and
// a log entry, when the file is of another kind, missing, or cannot be
// played, or when the computer has no audio device.
bool PlayAlertSound(const QString& soundPath);
// The sound of a run's alerts: PlayAlertSound, and a sound file that cannot
// be played is said in a message that waits for no click (no audio device
// is the computer's, not the file's: the log says it).
void PlayRunSound(const QString& soundPath);

// An alert's printout on the program's printer, one inch from the sides and
// half an inch from top and bottom.  A printout that is not printed (no
// printer, or a printer that fails) is logged, naming what it was: the
// first of each check only, so that a check of many alerts leaves one line.
bool PrintAlert(const QString& text, const QString& what);
// A check's alerts are done: the next check's first lost printout is
// logged again.
void EndOfAlertCheck();

// Copies the stored product into the archive folder under archiveName,
// replacing a file of that name.  A folder that does not exist is skipped
// silently; a copy that fails shows the message and logs it.  False when
// nothing was copied.
bool MediaSave(const QString& archiveName, const QString& sourceFile);

// The headline text of a product: from the identifier line on, the bullets
// of a tornado, severe thunderstorm or flash flood warning (label "TOR",
// "SVW" or "SVR", "FFW") or the block after the heading of any other product, up to
// the "LAT..." line, joined into one line.  A product whose lines do not
// allow this gives its whole text.
QString ParseHeaderText(const QByteArray& product, const QString& label);
// The same from a file; empty when it cannot be read.
QString ParseHeader(const QString& productFile, const QString& label);
