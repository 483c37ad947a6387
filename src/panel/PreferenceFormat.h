#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <QtQml/qqmlregistration.h>

struct PelloUsage;

// Numbers as the preference pages write them (decimal comma) and the drift of the cursor preview.
class PreferenceFormat : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // A speaking rate with two decimals and a multiplication sign: 1.15 → "1,15×".
    Q_INVOKABLE [[nodiscard]] static QString rate(double rate);
    // Dollars with four decimals: 0.0123 → "$0,0123".
    Q_INVOKABLE [[nodiscard]] static QString dollars(double amount);
    // Cost per minute of conversation; an en dash before the first turn. Sessions shorter than a second
    // count as one second.
    [[nodiscard]] static QString costPerMinute(const PelloUsage &usage);
    // Where the preview cursor stands `seconds` into its Lissajous drift, inside its 120 × 84 frame.
    Q_INVOKABLE [[nodiscard]] static QPointF cursorPreviewPoint(double seconds);
};
