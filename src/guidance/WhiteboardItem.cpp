#include "WhiteboardItem.h"

#include "panel/Theme.h"

#include <QJsonArray>

#include <algorithm>
#include <initializer_list>

using namespace Qt::StringLiterals;

namespace {
// Coordinates may reach beyond the area, but the window shows no more than one area on each side, and
// the software renderer crashes on huge geometry: anything further out is held at that distance.
double fraction(double value)
{
    return std::clamp(value, -1.0, 2.0);
}

// Keys are tried in order; the first holding a JSON number wins (a numeric string does not count).
std::optional<double> number(const QJsonObject &object, std::initializer_list<QString> keys)
{
    for (const QString &key : keys) {
        const QJsonValue value = object.value(key);
        if (value.isDouble())
            return value.toDouble();
    }
    return std::nullopt;
}

std::optional<QPointF> point(const QJsonObject &object, const QString &x, const QString &y)
{
    const std::optional<double> px = number(object, {x});
    const std::optional<double> py = number(object, {y});
    if (!px || !py)
        return std::nullopt;
    return QPointF(fraction(*px), fraction(*py));
}

// More points than this add nothing a viewer could see, and each costs time on every frame of drawing.
constexpr qsizetype maxPathPoints = 4096;
} // namespace

std::optional<QColor> WhiteboardItem::namedColor(const QString &name)
{
    if (name == u"red")
        return Theme::rgb(229, 72, 77);
    if (name == u"green")
        return Theme::rgb(22, 163, 116);
    if (name == u"orange")
        return Theme::rgb(240, 124, 31);
    if (name == u"ink" || name == u"black")
        return Theme::rgb(28, 28, 36);
    return std::nullopt;
}

QString WhiteboardItem::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Line:
        return u"line"_s;
    case Kind::Rect:
        return u"rect"_s;
    case Kind::Circle:
        return u"circle"_s;
    case Kind::Text:
        return u"text"_s;
    case Kind::Path:
        return u"path"_s;
    }
    return {};
}

std::optional<WhiteboardItem> WhiteboardItem::parse(const QJsonObject &object, int index)
{
    WhiteboardItem item;
    item.delay = index * staggerSeconds;
    const std::optional<QColor> named = namedColor(object.value(u"color"_s).toString());
    item.defaultColor = !named;
    item.color = named.value_or(Theme::blue());

    const QString type = object.value(u"type"_s).toString();
    if (type == u"line" || type == u"arrow") {
        const std::optional<double> x1 = number(object, {u"x1"_s, u"fromX"_s});
        const std::optional<double> y1 = number(object, {u"y1"_s, u"fromY"_s});
        const std::optional<double> x2 = number(object, {u"x2"_s, u"toX"_s});
        const std::optional<double> y2 = number(object, {u"y2"_s, u"toY"_s});
        if (!x1 || !y1 || !x2 || !y2)
            return std::nullopt;
        item.kind = Kind::Line;
        item.from = {fraction(*x1), fraction(*y1)};
        item.to = {fraction(*x2), fraction(*y2)};
        item.arrow = type == u"arrow";
        return item;
    }
    if (type == u"rect" || type == u"circle") {
        const std::optional<QPointF> corner = point(object, u"x"_s, u"y"_s);
        if (!corner)
            return std::nullopt;
        item.kind = type == u"rect" ? Kind::Rect : Kind::Circle;
        if (const std::optional<double> r = number(object, {u"r"_s}); r && item.kind == Kind::Circle) {
            // A radius makes (x, y) the centre; w and h are ignored.
            const double radius = std::clamp(*r, -2.0, 2.0);
            item.rect = QRectF(corner->x() - radius, corner->y() - radius, 2 * radius, 2 * radius);
            return item;
        }
        const std::optional<double> w = number(object, {u"w"_s});
        const std::optional<double> h = number(object, {u"h"_s});
        if (!w || !h)
            return std::nullopt;
        item.rect = QRectF(corner->x(), corner->y(), std::clamp(*w, -3.0, 3.0), std::clamp(*h, -3.0, 3.0));
        return item;
    }
    if (type == u"text") {
        const std::optional<QPointF> origin = point(object, u"x"_s, u"y"_s);
        const QJsonValue text = object.value(u"text"_s);
        if (!origin || !text.isString())
            return std::nullopt;
        item.kind = Kind::Text;
        item.origin = *origin;
        item.text = text.toString();
        // A size of nothing or less cannot be drawn, a huge one fills memory with glyphs.
        item.size = std::clamp(number(object, {u"size"_s}).value_or(1.0), 0.1, 10.0);
        return item;
    }
    if (type == u"path") {
        const QJsonArray pairs = object.value(u"points"_s).toArray();
        for (const QJsonValue &pair : pairs) {
            const QJsonArray xy = pair.toArray();
            if (xy.size() < 2 || !xy.at(0).isDouble() || !xy.at(1).isDouble())
                continue;
            item.points.append({fraction(xy.at(0).toDouble()), fraction(xy.at(1).toDouble())});
            if (item.points.size() == maxPathPoints)
                break;
        }
        if (item.points.size() < 2)
            return std::nullopt;
        item.kind = Kind::Path;
        return item;
    }
    return std::nullopt;
}
