#pragma once
// Three outputs the alerts share: the alert sound, the archive copy of a
// product ("Save"), and the headline text a crawler scrolls and a pager
// gets.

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
};
void SetSoundOutput(SoundOutput* output);

// Plays a ".wav" or ".mp3" sound (the ending compared exactly) without
// waiting for its end; a new sound cuts off one still playing.  False, and
// a log entry, when the file is of another kind, missing, or cannot be
// played.
bool PlayAlertSound(const QString& soundPath);
// The sound of a run's alerts: PlayAlertSound, and a sound that cannot be
// played is said in a message that waits for no click.
void PlayRunSound(const QString& soundPath);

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
