#pragma once

#include <QtGlobal>

#include <memory>
#include <span>
#include <vector>

namespace lk {

class FfiClient;

// The library's audio processing for the microphone: echo cancellation against what the speaker plays,
// noise suppression, gain control and a high-pass filter. Mono 16-bit at one sample rate, in 10 ms frames.
class EchoCanceller
{
public:
    EchoCanceller(std::shared_ptr<FfiClient> ffi, int sampleRate);
    ~EchoCanceller();
    EchoCanceller(const EchoCanceller &) = delete;
    EchoCanceller &operator=(const EchoCanceller &) = delete;

    // False when the library could not create its processor; then everything passes unchanged.
    [[nodiscard]] bool available() const { return m_handle != 0; }

    // Cleans one 10 ms microphone frame in place; other sizes pass unchanged.
    void processCapture(std::span<qint16> frame);
    // What the speaker is about to play, in any amount: the reference the echo is removed against.
    void processPlayback(std::span<const qint16> samples);

private:
    void process(std::span<qint16> frame, bool reverse);

    std::shared_ptr<FfiClient> m_ffi;
    int m_sampleRate;
    int m_frameSamples;
    quint64 m_handle = 0;
    std::vector<qint16> m_playback;
};

} // namespace lk
