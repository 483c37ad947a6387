#include "livekit/EchoCanceller.h"
#include "livekit/FfiClient.h"

#include <QTest>

#include <cmath>
#include <numbers>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
constexpr int rate = 48000;
constexpr int frame = rate / 100;

// A voice-like test signal: harmonics of a wavering pitch, in syllables of about a quarter second.
std::vector<qint16> voice(double pitch, double seconds, double amplitude)
{
    std::vector<qint16> samples(size_t(seconds * rate));
    double phase = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / rate;
        phase += 2 * std::numbers::pi * pitch * (1 + 0.05 * std::sin(2 * std::numbers::pi * 3 * t)) / rate;
        double value = 0;
        for (int harmonic = 1; harmonic <= 8; ++harmonic)
            value += std::sin(harmonic * phase) / harmonic;
        const double syllables = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 4 * t);
        samples[i] = qint16(std::clamp(amplitude * syllables * value, -32767.0, 32767.0));
    }
    return samples;
}

double energy(const std::vector<qint16> &samples, size_t from)
{
    double sum = 0;
    for (size_t i = from; i < samples.size(); ++i)
        sum += double(samples[i]) * samples[i];
    return sum;
}

// Plays `far` through the canceller (nothing when empty) while the microphone hears `near`; the cleaned
// microphone signal.
std::vector<qint16> run(lk::EchoCanceller &echo, const std::vector<qint16> &far, std::vector<qint16> near)
{
    for (size_t at = 0; at + frame <= near.size(); at += frame) {
        if (!far.empty())
            echo.processPlayback(std::span(far).subspan(at, frame));
        echo.processCapture(std::span(near).subspan(at, frame));
    }
    return near;
}
} // namespace

// The microphone's audio processing over LiveKit's library: the agent's voice coming back through the
// microphone is removed, the user's own voice is kept.
class TestEcho : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void removesThePlayedVoice()
    {
        lk::EchoCanceller echo(lk::FfiClient::acquire(), rate);
        QVERIFY(echo.available());
        const std::vector<qint16> agent = voice(210, 6, 6000);
        // The room gives it back half as loud, 30 ms later.
        std::vector<qint16> heard(agent.size(), 0);
        const size_t delay = size_t(0.03 * rate);
        for (size_t i = delay; i < heard.size(); ++i)
            heard[i] = qint16(agent[i - delay] / 2);
        const std::vector<qint16> cleaned = run(echo, agent, heard);
        // After a few seconds of adapting, less than a tenth of the echo's energy is left (−10 dB).
        const size_t settled = size_t(3.5 * rate);
        QVERIFY2(energy(cleaned, settled) < 0.1 * energy(heard, settled),
                 qPrintable(u"%1 dB"_s.arg(10 * std::log10(energy(cleaned, settled) / energy(heard, settled)))));
    }

    void keepsTheUsersVoice()
    {
        lk::EchoCanceller echo(lk::FfiClient::acquire(), rate);
        const std::vector<qint16> user = voice(140, 4, 5000);
        const std::vector<qint16> cleaned = run(echo, {}, user);
        const size_t settled = size_t(1.5 * rate);
        QVERIFY2(energy(cleaned, settled) > 0.25 * energy(user, settled),
                 qPrintable(u"%1 dB"_s.arg(10 * std::log10(energy(cleaned, settled) / energy(user, settled)))));
    }

    // Playback in odd sizes is gathered into whole frames; a microphone frame of another size passes as it is.
    void oddSizes()
    {
        lk::EchoCanceller echo(lk::FfiClient::acquire(), rate);
        const std::vector<qint16> agent = voice(210, 0.1, 6000);
        echo.processPlayback(std::span(agent).first(7));
        echo.processPlayback(std::span(agent).subspan(7, 1000));
        std::vector<qint16> shortFrame(100, 1234);
        echo.processCapture(shortFrame);
        QCOMPARE(shortFrame, std::vector<qint16>(100, 1234));
    }
};

QTEST_GUILESS_MAIN(TestEcho)
#include "tst_echo.moc"
