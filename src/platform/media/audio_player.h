#pragma once

#include <QObject>
#include <QString>

#include <stdexcept>

/// A failure of the audio player, by what went wrong.
class AudioPlayerError : public std::runtime_error {
public:
    enum class Kind {
        /// The file is missing or cannot be read.
        resource,
        /// The data is malformed or of a format the player does not read.
        format,
        network,
        accessDenied,
        other,
    };

    AudioPlayerError(Kind kind, const QString& message);

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

/// One audio player of the platform, reporting its position, duration and state as it plays.
class AudioPlayer : public QObject {
    Q_OBJECT

public:
    enum class State { stopped, playing, paused, completed, disposed };
    Q_ENUM(State)

    using QObject::QObject;

    /// Stops playback; throws AudioPlayerError when the player cannot.
    virtual void stop() = 0;
    /// Lets go of the output; the player reports disposed and nothing more.
    virtual void release() = 0;

Q_SIGNALS:
    void positionChanged(qint64 milliseconds);
    void durationChanged(qint64 milliseconds);
    void stateChanged(AudioPlayer::State state);
};
