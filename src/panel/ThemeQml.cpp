/*
 * Fills in the QML singleton's out-of-line members: the glow list converted for QML, the two font
 * family names, and a pixel-to-point conversion.
 */
#include "ThemeQml.h"

#include <QGuiApplication>
#include <QScreen>

using namespace Qt::StringLiterals;

QVariantList ThemeQml::glow()
{
    QVariantList colors;
    for (const QColor &color : Theme::glow())
        colors.append(color);
    return colors;
}

QString ThemeQml::textFont()
{
    return u"Geist"_s;
}

QString ThemeQml::monoFont()
{
    return u"Geist Mono"_s;
}

double ThemeQml::px(double pixels)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // At 96 dpi, 16 pixels gives 16 × 72 / 96 = 12 points; with no screen or a zero dpi, it uses
    // 96.
    return pixels * 72.0 / (dpi > 0 ? dpi : 96.0);
}
