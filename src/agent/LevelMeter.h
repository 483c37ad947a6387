#pragma once

#include <QtGlobal>

#include <span>

// Loudness of microphone audio for the notch: −50 dBFS and below is 0, −10 dBFS and above is 1.
namespace LevelMeter {

[[nodiscard]] double levelFromRms(double rms);
[[nodiscard]] double level(std::span<const qint16> samples);
[[nodiscard]] double level(std::span<const float> samples);

// The published level follows a new value quickly when it rises and slowly when it falls.
[[nodiscard]] double smoothed(double current, double value);
// The agent's level as the poll moves it towards its (amplified) audio level.
[[nodiscard]] double agentSmoothed(double current, double audioLevel);

} // namespace LevelMeter
