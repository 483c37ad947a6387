/*
 * Turns audio samples into a 0…1 loudness: level computes the RMS of samples normalised to ±1, and
 * levelFromRms maps its decibels linearly onto that range. The smoothing helpers then ease a
 * displayed level towards each new value.
 */
#include "LevelMeter.h"

#include <algorithm>
#include <cmath>

namespace LevelMeter {

double levelFromRms(double rms)
{
    // The floor of 0.00001 (−100 dB) keeps log10 away from zero; an RMS of 0.1 is −20 dB, which
    // maps to (−20 + 50) / 40 = 0.75.
    const double db = 20.0 * std::log10(std::max(rms, 0.00001));
    return std::clamp((db + 50.0) / 40.0, 0.0, 1.0);
}

double level(std::span<const qint16> samples)
{
    if (samples.empty())
        return 0;
    double sum = 0;
    for (qint16 s : samples) {
        const double v = double(s) / 32767.0;
        sum += v * v;
    }
    return levelFromRms(std::sqrt(sum / double(samples.size())));
}

double level(std::span<const float> samples)
{
    if (samples.empty())
        return 0;
    double sum = 0;
    for (float s : samples)
        sum += double(s) * double(s);
    return levelFromRms(std::sqrt(sum / double(samples.size())));
}

double smoothed(double current, double value)
{
    return current + (value - current) * (value > current ? 0.45 : 0.12);
}

double agentSmoothed(double current, double audioLevel)
{
    return current + (std::min(audioLevel * 2.5, 1.0) - current) * 0.3;
}

} // namespace LevelMeter
