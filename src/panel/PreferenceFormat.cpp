/*
 * Formats numbers for the preference pages with a decimal comma through one helper, and computes
 * the path of the preview cursor.
 */
#include "PreferenceFormat.h"

#include "app/PelloTypes.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
QString withComma(double value, int decimals)
{
    // No "-0,00" for values that round to zero from below.
    const double scale = std::pow(10.0, decimals);
    // Here -0.001 with 2 decimals gives round(-0.1) == 0, so the value becomes 0 and prints
    // "0,00".
    if (std::round(value * scale) == 0)
        value = 0;
    return QString::number(value, 'f', decimals).replace(u'.', u',');
}
} // namespace

QString PreferenceFormat::rate(double rate)
{
    if (!std::isfinite(rate))
        return u"–"_s;
    // A non-finite rate shows an en dash.
    return withComma(rate, 2) + u"×"_s;
}

QString PreferenceFormat::dollars(double amount)
{
    // A non-finite amount prints as "$0,0000".
    return u"$"_s + withComma(std::isfinite(amount) ? amount : 0.0, 4);
}

QString PreferenceFormat::costPerMinute(const PelloUsage &usage)
{
    if (usage.turns == 0)
        return u"–"_s;
    // A cost of 0.03 over 90 seconds gives 0.03 / 1.5 = 0.02, printed as "$0,0200". Non-finite
    // seconds count as one second.
    const double seconds = std::isfinite(usage.sessionSeconds) ? std::max(usage.sessionSeconds, 1.0) : 1.0;
    return dollars(usage.costUsd / (seconds / 60.0));
}

QPointF PreferenceFormat::cursorPreviewPoint(double seconds)
{
    // x swings over 30..62 and y over 24..44. The two frequencies differ, which gives the
    // Lissajous figure.
    return {46 + 16 * std::sin(1.4 * seconds), 34 + 10 * std::cos(1.1 * seconds)};
}
