/*
 * Plain arithmetic behind the panel's shared controls. number() formats one figure, and
 * usageFigures() builds on it for usage bars. sliderValue() maps a pointer position to a clamped,
 * optionally stepped value.
 */
#include "PanelComponents.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

QString PanelComponents::number(double value)
{
    // NaN and infinities print as "0".
    if (!std::isfinite(value))
        return u"0"_s;
    const double rounded = std::round(value);
    // For example, 123.4 gives "123", 5.0 gives "5" and 2.46 gives "2,5".
    if (std::abs(value) >= 100 || value == rounded)
        return QString::number(qint64(rounded));
    return QString::number(std::round(value * 10) / 10, 'f', 1).replace(u'.', u',');
}

QString PanelComponents::usageFigures(double used, double limit, const QString &unit)
{
    const QString figures = limit > 0 ? u"%1 / %2"_s.arg(number(used), number(limit)) : number(used);
    // Without a unit no trailing space: the figures are right-aligned.
    return unit.isEmpty() ? figures : figures + u' ' + unit;
}

double PanelComponents::usageFraction(double used, double limit)
{
    // Writing !(limit > 0) also sends a NaN limit to 0.
    if (!(limit > 0) || !std::isfinite(used))
        return 0;
    return std::clamp(used / limit, 0.0, 1.0);
}

double PanelComponents::sliderValue(double x, double width, double knob, double lower, double upper, double step)
{
    const double usable = width - knob;
    // Offsetting by half the knob lets the knob's centre follow the pointer. A track no wider than
    // the knob gives fraction 0, and so the value lower.
    const double fraction = usable > 0 ? std::clamp((x - knob / 2) / usable, 0.0, 1.0) : 0.0;
    double value = lower + (upper - lower) * fraction;
    if (step > 0)
        value = lower + step * std::round((upper - lower) * fraction / step);
    return std::clamp(value, lower, upper);
}
