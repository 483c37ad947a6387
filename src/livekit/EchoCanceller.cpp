/*
 * Wraps one audio processor of the library behind a handle. The constructor creates it with echo
 * cancellation, noise suppression, gain control and a high-pass filter enabled. Later calls pass a
 * pointer to mono 16-bit samples through the same FfiClient request path. Microphone frames go in
 * through processCapture. Speaker samples go in through processPlayback, which regroups them into
 * frames of sampleRate / 100 samples and sends them as the reverse stream. When creation failed,
 * the handle stays 0 and process() returns early, so neither path changes anything.
 */
#include "EchoCanceller.h"

#include "FfiClient.h"
#include "livekit/Room.h"

namespace lk {

EchoCanceller::EchoCanceller(std::shared_ptr<FfiClient> ffi, int sampleRate)
    : m_ffi(std::move(ffi))
    , m_sampleRate(sampleRate)
    , m_frameSamples(sampleRate / 100)
{
    proto::FfiRequest request;
    auto *apm = request.mutable_new_apm();
    apm->set_echo_canceller_enabled(true);
    apm->set_noise_suppression_enabled(true);
    apm->set_gain_controller_enabled(true);
    apm->set_high_pass_filter_enabled(true);
    try {
        // A failure is logged, not thrown: m_handle stays 0, available() turns false and the room
        // goes on without processing.
        m_handle = m_ffi->request(request).new_apm().apm().handle().id();
    } catch (const RoomError &error) {
        qCWarning(lcLiveKit) << "no echo cancellation:" << error.message();
    }
    m_playback.reserve(size_t(m_frameSamples));
}

EchoCanceller::~EchoCanceller()
{
    FfiClient::dropHandle(m_handle);
}

void EchoCanceller::processCapture(std::span<qint16> frame)
{
    // Frames of any other length are skipped, not padded or split.
    if (frame.size() == size_t(m_frameSamples))
        process(frame, false);
}

void EchoCanceller::processPlayback(std::span<const qint16> samples)
{
    // The processor takes exact 10 ms frames; playback arrives in whatever sizes the stream delivers.
    while (!samples.empty()) {
        // Takes only what completes the current frame. With 480-sample frames, 300 already
        // buffered and 500 arriving, 180 complete the frame and the remaining 320 start the next
        // one.
        const size_t take = std::min(samples.size(), size_t(m_frameSamples) - m_playback.size());
        m_playback.insert(m_playback.end(), samples.begin(), samples.begin() + qsizetype(take));
        samples = samples.subspan(take);
        if (m_playback.size() == size_t(m_frameSamples)) {
            process(m_playback, true);
            m_playback.clear();
        }
    }
}

void EchoCanceller::process(std::span<qint16> frame, bool reverse)
{
    if (!available())
        return;
    proto::FfiRequest request;
    // The library works on the samples in place during the call.
    auto fill = [&](auto *stream) {
        stream->set_apm_handle(m_handle);
        stream->set_data_ptr(reinterpret_cast<quint64>(frame.data()));
        // The size goes in bytes: a 480-sample frame is 960.
        stream->set_size(quint32(frame.size_bytes()));
        stream->set_sample_rate(quint32(m_sampleRate));
        stream->set_num_channels(1);
    };
    if (reverse)
        fill(request.mutable_apm_process_reverse_stream());
    else
        fill(request.mutable_apm_process_stream());
    try {
        const proto::FfiResponse response = m_ffi->request(request);
        const std::string &error =
            reverse ? response.apm_process_reverse_stream().error() : response.apm_process_stream().error();
        // Errors are only logged at debug level; no frame is retried or dropped here.
        if (!error.empty())
            qCDebug(lcLiveKit) << "audio processing:" << QString::fromStdString(error);
    } catch (const RoomError &error) {
        qCDebug(lcLiveKit) << "audio processing:" << error.message();
    }
}

} // namespace lk
