/*
 * Captures the microphone and plays audio through Qt Multimedia as 16-bit PCM. Capture opens the
 * default input and throws RoomError with NoInputDevice when there is no device, the format is
 * unsupported or the source fails to start; the bytes it reads pile up in m_pending and are handed
 * on in whole frames. The player opens the default output in push mode; without a device, or when
 * it cannot start, play does nothing.
 */
#include "AudioDevices.h"

#include "FfiClient.h"
#include "Room.h"

#include <QAudioSink>
#include <QAudioSource>
#include <QMediaDevices>

namespace lk {

namespace {

QAudioFormat pcm16(int sampleRate, int channels)
{
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

} // namespace

MicrophoneCapture::MicrophoneCapture(std::function<void(std::span<const qint16>)> onFrame, QObject *parent)
    : QObject(parent)
    , m_onFrame(std::move(onFrame))
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        throw RoomError(RoomError::Kind::NoInputDevice, QStringLiteral("no audio input device"));
    const QAudioFormat format = pcm16(sampleRate, 1);
    if (!device.isFormatSupported(format))
        throw RoomError(
            RoomError::Kind::NoInputDevice,
            QStringLiteral("audio input device %1 does not support 48 kHz mono 16-bit").arg(device.description()));
    m_source = std::make_unique<QAudioSource>(device, format);
    // Small reads keep the latency near one frame.
    m_source->setBufferSize(samplesPerFrame * 2 * 4);
    m_input = m_source->start();
    if (!m_input || m_source->error() != QAudio::NoError)
        throw RoomError(RoomError::Kind::NoInputDevice,
                        QStringLiteral("could not open audio input device %1").arg(device.description()));
    qCDebug(lcLiveKit) << "capturing from" << device.description();
    connect(m_input, &QIODevice::readyRead, this, &MicrophoneCapture::readAvailable);
}

MicrophoneCapture::~MicrophoneCapture()
{
    if (m_source)
        m_source->stop();
}

void MicrophoneCapture::readAvailable()
{
    m_pending += m_input->readAll();
    // The input is mono, so a frame is samplesPerFrame samples of two bytes each.
    constexpr qsizetype frameBytes = samplesPerFrame * qsizetype(sizeof(qint16));
    qsizetype offset = 0;
    while (m_pending.size() - offset >= frameBytes) {
        // The span points into m_pending, which is trimmed after the loop, so the callback must
        // copy whatever it keeps.
        m_onFrame({reinterpret_cast<const qint16 *>(m_pending.constData() + offset), size_t(samplesPerFrame)});
        offset += frameBytes;
    }
    // A partial frame stays for the next read: with 2.5 frames buffered, two are delivered and
    // half a frame is kept.
    m_pending.remove(0, offset);
}

AudioPlayer::AudioPlayer(int sampleRate, int channels)
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    // With no output device there is no sink, and play ignores every call.
    if (device.isNull())
        return;
    m_sink = std::make_unique<QAudioSink>(device, pcm16(sampleRate, channels));
    // 200 ms absorbs the jitter of frame delivery without adding noticeable delay.
    m_sink->setBufferSize(sampleRate * channels * qsizetype(sizeof(qint16)) / 5);
    m_output = m_sink->start();
    // Only a warning: m_output stays null, so play writes nothing.
    if (!m_output)
        qCWarning(lcLiveKit) << "could not open audio output device" << device.description();
}

AudioPlayer::~AudioPlayer()
{
    if (m_sink)
        m_sink->stop();
}

void AudioPlayer::play(std::span<const qint16> samples)
{
    // Push mode: what does not fit is dropped rather than delaying everything after it.
    if (m_output)
        m_output->write(reinterpret_cast<const char *>(samples.data()), qint64(samples.size_bytes()));
}

} // namespace lk
