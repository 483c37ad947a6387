#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The arithmetic of the shared panel controls, kept out of QML so it can be tested.
class PanelComponents : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // A whole number when ≥ 100 or without fraction, else one decimal with a decimal comma (2,5).
    Q_INVOKABLE [[nodiscard]] static QString number(double value);
    // "used / limit unit" when limit > 0, else "used unit".
    Q_INVOKABLE [[nodiscard]] static QString usageFigures(double used, double limit, const QString &unit);
    // min(used / limit, 1) when limit > 0, else 0.
    Q_INVOKABLE [[nodiscard]] static double usageFraction(double used, double limit);
    // The slider value for a pointer at x on a track `width` wide with a knob of `knob` points.
    Q_INVOKABLE [[nodiscard]] static double sliderValue(double x, double width, double knob, double lower, double upper,
                                                        double step);
};
