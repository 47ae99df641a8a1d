#pragma once
// The alert sound on the desktop's audio output (.wav and .mp3 alike); a
// new sound stops one still playing.

#include <QAudioOutput>
#include <QMediaPlayer>
#include <memory>

#include "warnings/alert_outputs.h"

class QtSoundOutput : public SoundOutput {
 public:
  bool Play(const QString& path) override;
  // The desktop has an audio output.
  bool HasDevice() const override;

 private:
  // Made at the first sound, so that a program that never sounds never starts the media system.
  std::unique_ptr<QMediaPlayer> player_;
  std::unique_ptr<QAudioOutput> audio_;
};
