/*
 * A QML item that paints provider marks from vector pieces. kindFor maps a provider name to a
 * kind. A function for each kind builds filled or stroked paths inside a square whose side is the
 * item's smaller dimension. paint draws those pieces in order and adds text for the calendar. Both
 * setters emit kindChanged and repaint only on a real change, and setting the provider also
 * replaces the kind.
 */
#include "BrandMark.h"

#include <QFont>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const QColor brandBlue(66, 133, 244);
const QColor brandGreen(52, 168, 83);
const QColor brandYellow(251, 188, 4);
const QColor brandRed(234, 67, 53);
const QColor brandDarkRed(197, 34, 31);

// closeSubpath joins the last point back to the first, so each fill is a closed shape.
QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

QPainterPath rect(double x, double y, double width, double height)
{
    QPainterPath path;
    path.addRect(QRectF(x, y, width, height));
    return path;
}
} // namespace

BrandMark::BrandMark(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

BrandMark::Kind BrandMark::kindFor(const QString &provider)
{
    if (provider == "gmail"_L1)
        return Kind::Gmail;
    // Two spellings share the calendar mark; any other name, including an empty one, gives None.
    if (provider == "calendar"_L1 || provider == "google_calendar"_L1)
        return Kind::Calendar;
    if (provider == "google"_L1)
        return Kind::Google;
    return Kind::None;
}

// For example, "weather" gives "W". left(1) takes a single UTF-16 unit.
QString BrandMark::letterFor(const QString &provider)
{
    // A whole grapheme would be nicer for emoji; providers are service names.
    return provider.isEmpty() ? QString() : provider.left(1).toUpper();
}

QList<BrandMark::Piece> BrandMark::gmail(double side)
{
    const double w = side;
    // The envelope is three quarters of the side tall and centred vertically: with side 40, h is
    // 30 and y0 is 5, leaving 5 above and 5 below.
    const double h = 0.75 * side;
    const double y0 = 0.125 * side;
    // Pieces are drawn in list order, so later ones cover earlier ones where they overlap.
    return {
        {rect(0, y0 + 0.12 * h, 0.22 * w, 0.88 * h), brandBlue, {}, 0},
        {rect(0.78 * w, y0 + 0.12 * h, 0.22 * w, 0.88 * h), brandGreen, {}, 0},
        {polygon({{0, y0 + 0.12 * h},
                  {0.5 * w, y0 + 0.55 * h},
                  {w, y0 + 0.12 * h},
                  {w, y0 + 0.38 * h},
                  {0.5 * w, y0 + 0.8 * h},
                  {0, y0 + 0.38 * h}}),
         brandRed,
         {},
         0},
        {polygon({{0.78 * w, y0 + 0.12 * h}, {w, y0}, {w, y0 + 0.38 * h}, {0.78 * w, y0 + 0.56 * h}}),
         brandYellow,
         {},
         0},
        {polygon({{0, y0}, {0.22 * w, y0 + 0.12 * h}, {0.22 * w, y0 + 0.56 * h}, {0, y0 + 0.38 * h}}),
         brandDarkRed,
         {},
         0},
    };
}

QList<BrandMark::Piece> BrandMark::google(double width, double height)
{
    // Uses the smaller dimension: for a 40×30 item s is 30 and t is 6, and the circle spans 3 to
    // 27, so the t-wide stroke fills exactly 0 to 30.
    const double s = std::min(width, height);
    const double t = 0.2 * s;
    const QRectF circle(t / 2, t / 2, s - t, s - t);
    // Fractions of the circle clockwise from its rightmost point; Qt's angles run counter-clockwise.
    const auto arc = [&](double from, double to) {
        QPainterPath path;
        // Negative angles sweep clockwise on screen, so arc(0, 0.25) runs from the right side down
        // to the bottom. The four arcs end at 0.88, leaving the upper-right gap open.
        path.arcMoveTo(circle, -360.0 * from);
        path.arcTo(circle, -360.0 * from, -360.0 * (to - from));
        return path;
    };
    const double centreY = s / 2;
    return {
        {arc(0, 0.25), {}, brandBlue, t},
        {arc(0.25, 0.5), {}, brandGreen, t},
        {arc(0.5, 0.62), {}, brandYellow, t},
        {arc(0.62, 0.88), {}, brandRed, t},
        {rect(s / 2 - 0.225 * s + 0.2 * s, centreY - t / 2, 0.45 * s, t), brandBlue, {}, 0},
    };
}

QList<BrandMark::Piece> BrandMark::calendar(double side)
{
    const double s = side;
    const double line = 0.1 * s;
    QPainterPath square;
    // The square is inset by half the line width, so its stroke stays inside the item.
    square.addRoundedRect(QRectF(line / 2, line / 2, s - line, s - line), 0.18 * s, 0.18 * s);
    const double bandHeight = 0.22 * s;
    // The band is centred at 0.17 s; with s 40 it spans 2.4 to 11.2 before being clipped to the
    // rounded corners.
    const double bandCentre = s / 2 - 0.33 * s;
    QPainterPath band;
    band.addRect(QRectF(line / 2, bandCentre - bandHeight / 2, s - line, bandHeight));
    // The band stays inside the rounded square.
    band = band.intersected(square);
    return {
        {square, Qt::white, brandBlue, line},
        {band, brandBlue, {}, 0},
    };
}

void BrandMark::setKind(Kind kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    emit kindChanged();
    update();
}

void BrandMark::setProvider(const QString &provider)
{
    if (m_provider == provider)
        return;
    m_provider = provider;
    // The kind is recomputed from the provider, which overrides any earlier setKind. kindChanged
    // doubles as the notify signal for provider and letter.
    m_kind = kindFor(provider);
    emit kindChanged();
    update();
}

void BrandMark::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    // The mail and calendar marks use this square; google receives the full size and takes the
    // minimum itself.
    const double side = std::min(width(), height());
    QList<Piece> pieces;
    switch (m_kind) {
    case Kind::Gmail:
        pieces = gmail(side);
        break;
    case Kind::Calendar:
        pieces = calendar(side);
        break;
    case Kind::Google:
        pieces = google(width(), height());
        break;
    case Kind::None:
        // None draws nothing in this item.
        return;
    }
    for (const Piece &piece : std::as_const(pieces)) {
        // A default, invalid QColor means the piece has no fill or no stroke.
        if (piece.fill.isValid())
            painter->fillPath(piece.path, piece.fill);
        if (piece.stroke.isValid()) {
            QPen pen(piece.stroke, piece.strokeWidth);
            // Flat caps end each arc exactly at its fraction instead of extending past it.
            pen.setCapStyle(Qt::FlatCap);
            painter->strokePath(piece.path, pen);
        }
    }
    if (m_kind == Kind::Calendar) {
        QFont font(u"Geist"_s);
        // At least 1 pixel keeps the font valid on a tiny item; with side 40 the size is 17 (16.8
        // rounded).
        font.setPixelSize(std::max(1, int(std::lround(0.42 * side))));
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(brandBlue);
        // Shifting the box down by 0.08 side centres the "31" at 0.58 of the side, below the band,
        // which ends near 0.28.
        const QRectF box(0, 0.08 * side, side, side);
        painter->drawText(box, Qt::AlignCenter, u"31"_s);
    }
}
