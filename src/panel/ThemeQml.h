/*
 * Exposes the Theme palette to QML as a singleton named `Theme`. Every colour property is CONSTANT
 * and is read through a static getter that forwards to the Theme namespace, so a QML binding reads
 * each value once and never waits for a change signal. The glow stops arrive as a QVariantList
 * because QML cannot index a std::array. `white` and `px` are invocable because their result
 * depends on an argument.
 */
#pragma once

#include "Theme.h"

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The palette and typefaces for QML: `Theme.blue`, `Theme.textFont`.
class ThemeQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(QColor blue READ blue CONSTANT)
    Q_PROPERTY(QColor blueSoft READ blueSoft CONSTANT)
    Q_PROPERTY(QColor indigo READ indigo CONSTANT)
    Q_PROPERTY(QColor sky READ sky CONSTANT)
    Q_PROPERTY(QColor ink READ ink CONSTANT)
    Q_PROPERTY(QColor green READ green CONSTANT)
    Q_PROPERTY(QColor red READ red CONSTANT)
    Q_PROPERTY(QColor panel READ panel CONSTANT)
    Q_PROPERTY(QColor hairline READ hairline CONSTANT)
    Q_PROPERTY(QColor textPrimary READ textPrimary CONSTANT)
    Q_PROPERTY(QColor textSecondary READ textSecondary CONSTANT)
    Q_PROPERTY(QColor textTertiary READ textTertiary CONSTANT)
    Q_PROPERTY(QColor paper READ paper CONSTANT)
    Q_PROPERTY(QColor paperInk READ paperInk CONSTANT)
    Q_PROPERTY(QVariantList glow READ glow CONSTANT)
    Q_PROPERTY(QString textFont READ textFont CONSTANT)
    Q_PROPERTY(QString monoFont READ monoFont CONSTANT)
public:
    using QObject::QObject;
    // The getters are static and hold no state; QML reaches them through the singleton's property
    // table.
    [[nodiscard]] static QColor blue() { return Theme::blue(); }
    [[nodiscard]] static QColor blueSoft() { return Theme::blueSoft(); }
    [[nodiscard]] static QColor indigo() { return Theme::indigo(); }
    [[nodiscard]] static QColor sky() { return Theme::sky(); }
    [[nodiscard]] static QColor ink() { return Theme::ink(); }
    [[nodiscard]] static QColor green() { return Theme::green(); }
    [[nodiscard]] static QColor red() { return Theme::red(); }
    [[nodiscard]] static QColor panel() { return Theme::panel(); }
    [[nodiscard]] static QColor hairline() { return Theme::hairline(); }
    [[nodiscard]] static QColor textPrimary() { return Theme::textPrimary(); }
    [[nodiscard]] static QColor textSecondary() { return Theme::textSecondary(); }
    [[nodiscard]] static QColor textTertiary() { return Theme::textTertiary(); }
    [[nodiscard]] static QColor paper() { return Theme::paper(); }
    [[nodiscard]] static QColor paperInk() { return Theme::paperInk(); }
    // Built again on each read: seven QColor values, each wrapped in a QVariant.
    [[nodiscard]] static QVariantList glow();
    // Returns family names only; nothing here loads the font or checks that it is installed.
    [[nodiscard]] static QString textFont();
    [[nodiscard]] static QString monoFont();

    // White at an opacity, for the many translucent strokes and fills.
    Q_INVOKABLE [[nodiscard]] static QColor white(double opacity) { return Theme::white(opacity); }
    // The point size that draws text `pixels` logical pixels high (QML pixel sizes are whole numbers).
    Q_INVOKABLE [[nodiscard]] static double px(double pixels);
};
