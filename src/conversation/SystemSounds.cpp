/*
 * Synthesises the two sounds as in-memory WAV files, writes them into a temporary directory owned
 * by the object, and loads each file into a QSoundEffect stored under its name. play restarts a
 * known sound. It does nothing for an unknown name, or for a sound whose file could not be
 * written.
 */
#include "SystemSounds.h"

#include "base/Logging.h"

#include <QFile>
#include <QSoundEffect>
#include <QUrl>
#include <QtEndian>

#include <cmath>
#include <functional>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {
constexpr int sampleRate = 44100;

QByteArray wav(double seconds, const std::function<double(double)> &signal)
{
    // The frame count is truncated: 0.12 s gives 5292 frames, which is 10584 bytes of 16-bit
    // samples.
    const int frames = int(seconds * sampleRate);
    QByteArray pcm(frames * 2, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / sampleRate;
        // A few milliseconds of fade-in avoid a click.
        const double fadeIn = std::min(1.0, t / 0.003);
        // Clamped to [-1, 1] so that scaling by 32767 cannot overflow qint16.
        const double value = std::clamp(signal(t) * fadeIn, -1.0, 1.0);
        qToLittleEndian<qint16>(qint16(std::lround(value * 32767)), pcm.data() + 2 * i);
    }
    QByteArray out;
    auto u32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto u16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    out.append("RIFF");
    // The RIFF size counts everything after this field: 36 header bytes plus the samples. The
    // whole header before the samples is 44 bytes.
    u32(quint32(36 + pcm.size()));
    out.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(sampleRate);
    // The byte rate, then the block alignment of two bytes per mono 16-bit frame.
    u32(sampleRate * 2);
    u16(2);
    u16(16);
    out.append("data");
    u32(quint32(pcm.size()));
    out.append(pcm);
    return out;
}
} // namespace

QByteArray SystemSounds::tink()
{
    // A bright, short bell: two partials with a fast decay.
    return wav(0.12, [](double t) {
        // By the end, at 0.12 s, the envelope has fallen to about 1% of its start.
        const double decay = std::exp(-t * 38.0);
        return decay
               * (0.7 * std::sin(2 * std::numbers::pi * 2100 * t) + 0.25 * std::sin(2 * std::numbers::pi * 4200 * t));
    });
}

QByteArray SystemSounds::pop()
{
    // A low blip that drops in pitch.
    return wav(0.09, [](double t) {
        // 520 Hz falling by 2600 Hz per second.
        const double phase = 2 * std::numbers::pi * (520.0 * t - 1300.0 * t * t);
        return std::exp(-t * 45.0) * 0.9 * std::sin(phase);
    });
}

SystemSounds::SystemSounds(QObject *parent)
    : QObject(parent)
{
    const std::pair<QString, QByteArray> sounds[] = {{u"Tink"_s, tink()}, {u"Pop"_s, pop()}};
    for (const auto &[name, data] : sounds) {
        QFile file(m_dir.filePath(name + u".wav"_s));
        // A sound that cannot be written is skipped with a warning, and play then ignores its
        // name.
        if (!m_dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
            qCWarning(lcConversation) << "sound not available:" << name;
            continue;
        }
        file.close();
        auto *effect = new QSoundEffect(this);
        effect->setSource(QUrl::fromLocalFile(file.fileName()));
        effect->setVolume(0.25f);
        m_effects.insert(name, effect);
    }
}

SystemSounds::~SystemSounds() = default;

void SystemSounds::play(const QString &name)
{
    QSoundEffect *effect = m_effects.value(name);
    if (!effect)
        return;
    effect->stop();
    effect->play();
}
