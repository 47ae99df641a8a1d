/*
 * Plays an alert sound through a single QMediaPlayer and QAudioOutput pair made on first use. Each
 * call stops whatever is still playing before switching source. Errors that arrive later are
 * written to the log with the file's path rather than returned.
 */
#include "sound_player.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QUrl>

#include "shell/log.h"

bool QtSoundOutput::HasDevice() const { return !QMediaDevices::audioOutputs().isEmpty(); }

bool QtSoundOutput::Play(const QString& path) {
  if (!player_) {
    player_ = std::make_unique<QMediaPlayer>();
    audio_ = std::make_unique<QAudioOutput>();
    player_->setAudioOutput(audio_.get());
    QMediaPlayer* player = player_.get();
    // The player is the connection's context, so the handler goes away with the player; it reads
    // the source at the moment of the error.
    QObject::connect(player, &QMediaPlayer::errorOccurred, player, [player](QMediaPlayer::Error, const QString& text) {
      LogEvent(QStringLiteral("PlaySound"), 1,
               QStringLiteral("The sound could not be played: ") + player->source().toLocalFile() +
                   QStringLiteral(": ") + text);
    });
  }
  player_->stop();
  player_->setSource(QUrl::fromLocalFile(path));
  // An error already set when the source is assigned returns false without starting playback.
  if (player_->error() != QMediaPlayer::NoError) return false;
  player_->play();
  return player_->error() == QMediaPlayer::NoError;
}
