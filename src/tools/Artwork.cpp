// The application icon and the installer artwork, painted directly: both must render without a window
// system (the build renders the icon's sizes offscreen), so no Qt Quick scene is involved.
#include "DesignSnapshots.h"

#include "base/Logging.h"
#include "notch/TarvoMark.h"
#include "panel/Fonts.h"
#include "panel/Theme.h"

#include <QCoreApplication>
#include <QFont>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

using namespace Qt::StringLiterals;

namespace {
// The icon's design box: the artwork's tile inside a margin on a 1024 canvas.
constexpr double canvas = 1024;
constexpr QRectF tile{100, 100, 824, 824};
// The tile's corner radius as a share of its side, as rounded-square application icons have it.
constexpr double cornerShare = 0.2237;

// Paints the icon's artwork into the 1024 design box of the painter's current coordinates.
void paintIcon(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = tile.width() * cornerShare;
    QPainterPath shape;
    shape.addRoundedRect(tile, radius, radius);

    // A soft shadow inside the margin, in layers: no blur filter is at hand in a plain painter.
    for (int i = 8; i >= 1; --i) {
        QPainterPath layer;
        const QRectF r = tile.adjusted(-i * 2.5, -i * 1.5 + 10, i * 2.5, i * 3.5 + 10);
        layer.addRoundedRect(r, radius + i * 2.5, radius + i * 2.5);
        p.fillPath(layer, QColor(0, 0, 0, 10));
    }

    QLinearGradient body(tile.topLeft(), tile.bottomLeft());
    body.setColorAt(0, Theme::rgb(36, 36, 46));
    body.setColorAt(1, Theme::rgb(8, 8, 11));
    p.fillPath(shape, body);

    // Light from below, the colour of the glow Pello shows while it listens.
    p.save();
    p.setClipPath(shape);
    QRadialGradient glow(QPointF(512, 900), 560);
    QColor blue = Theme::blue();
    blue.setAlphaF(0.55f);
    QColor indigo = Theme::indigo();
    indigo.setAlphaF(0.22f);
    glow.setColorAt(0, blue);
    glow.setColorAt(0.45, indigo);
    glow.setColorAt(1, Qt::transparent);
    p.fillRect(tile, glow);
    p.restore();

    p.setPen(QPen(Theme::white(0.12), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(tile.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1.5, radius - 1.5);

    // The brand mark across the middle: the half disc in the glow's blues, the ellipse white.
    const double markWidth = tile.width() * 0.58;
    const QRectF markBox(QPointF(tile.center().x() - markWidth / 2, tile.center().y() - markWidth * 22 / 33.43 / 2),
                         QSizeF(markWidth, markWidth * 22 / 33.43));
    QLinearGradient disc(markBox.topLeft(), markBox.bottomLeft());
    disc.setColorAt(0, Theme::sky());
    disc.setColorAt(1, Theme::blue());
    p.fillPath(TarvoMark::path(markBox, TarvoMark::Part::HalfDisc), disc);
    p.fillPath(TarvoMark::path(markBox, TarvoMark::Part::Ellipse), Theme::white(0.96));
}

// A desktop's applications menu as a target: a rounded outline around a grid of tiles.
void paintApplications(QPainter &p, const QRectF &box)
{
    p.setRenderHint(QPainter::Antialiasing);
    QPen outline(Theme::white(0.32), 2, Qt::DashLine);
    outline.setDashPattern({4, 3});
    p.setPen(outline);
    p.setBrush(Theme::white(0.03));
    p.drawRoundedRect(box, box.width() * cornerShare, box.width() * cornerShare);
    const double cell = box.width() / 6;
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::white(0.52));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            p.drawRoundedRect(QRectF(box.left() + cell * (1 + column * 1.5), box.top() + cell * (1 + row * 1.5),
                                     cell * 0.9, cell * 0.9),
                              cell * 0.25, cell * 0.25);
}

bool save(const QImage &image, const QString &path)
{
    QImageWriter writer(path, "png");
    if (image.isNull() || !writer.write(image)) {
        qCWarning(lcApp) << "could not write" << path << writer.errorString();
        return false;
    }
    return true;
}
} // namespace

QImage DesignSnapshots::icon(int size)
{
    if (size <= 0)
        return {};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.scale(size / canvas, size / canvas);
    paintIcon(p);
    return image;
}

bool DesignSnapshots::renderIcon(const QString &path, int size)
{
    return save(icon(size), path);
}

QImage DesignSnapshots::dmgBackground()
{
    Fonts::registerFonts();
    constexpr QSizeF points(640, 400);
    constexpr double scale = 2;
    QImage image((points * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);

    const QRectF all(QPointF(0, 0), points);
    p.fillRect(all, Theme::rgb(11, 11, 16));
    QRadialGradient light(QPointF(320, 130), 430);
    QColor indigo = Theme::indigo();
    indigo.setAlphaF(0.32f);
    QColor blue = Theme::blue();
    blue.setAlphaF(0.10f);
    light.setColorAt(0, indigo);
    light.setColorAt(0.55, blue);
    light.setColorAt(1, Qt::transparent);
    p.fillRect(all, light);

    QFont title(u"Geist"_s);
    title.setPixelSize(30);
    title.setWeight(QFont::DemiBold);
    p.setFont(title);
    p.setPen(Theme::textPrimary());
    p.drawText(QRectF(0, 40, 640, 44), Qt::AlignCenter, QCoreApplication::translate("DesignSnapshots", "Tarvo Pello"));

    // The icon where the package's program is, the applications menu where it goes.
    const QRectF iconBox(124, 136, 136, 136);
    p.save();
    p.translate(iconBox.topLeft());
    p.scale(iconBox.width() / canvas, iconBox.height() / canvas);
    paintIcon(p);
    p.restore();
    paintApplications(p, QRectF(392, 152, 104, 104));

    QFont arrow(u"Geist"_s);
    arrow.setPixelSize(44);
    p.setFont(arrow);
    p.setPen(Theme::textSecondary());
    p.drawText(QRectF(270, 170, 112, 64), Qt::AlignCenter, u"→"_s);

    QFont line(u"Geist"_s);
    line.setPixelSize(15);
    p.setFont(line);
    p.drawText(QRectF(0, 314, 640, 30), Qt::AlignCenter,
               QCoreApplication::translate("DesignSnapshots", "Unter „Anwendungen“ installieren"));
    p.end();
    return image;
}

bool DesignSnapshots::renderDMGBackground(const QString &path)
{
    return save(dmgBackground(), path);
}
