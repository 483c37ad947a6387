#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>
#include <span>

class QAudioSink;
class QAudioSource;
class QIODevice;

namespace lk {

// The microphone as the room publishes it: the default input device at 48 kHz mono 16-bit, cut into
// 10 ms frames.
class MicrophoneCapture : public QObject
{
    Q_OBJECT
public:
    static constexpr int sampleRate = 48000;
    static constexpr int samplesPerFrame = sampleRate / 100;

    // Starts capturing at once. Throws RoomError when there is no usable input device.
    explicit MicrophoneCapture(std::function<void(std::span<const qint16>)> onFrame, QObject *parent = nullptr);
    ~MicrophoneCapture() override;

private:
    void readAvailable();

    std::function<void(std::span<const qint16>)> m_onFrame;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_input = nullptr;
    QByteArray m_pending;
};

// Plays one remote participant's 16-bit PCM on the default output device; without one it stays silent.
class AudioPlayer
{
public:
    AudioPlayer(int sampleRate, int channels);
    ~AudioPlayer();
    void play(std::span<const qint16> samples);

private:
    std::unique_ptr<QAudioSink> m_sink;
    QIODevice *m_output = nullptr;
};

} // namespace lk
