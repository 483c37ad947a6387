#pragma once

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <optional>

// One thing the agent draws on the whiteboard. Geometry is in fractions of the board's drawing area:
// (0, 0) its top-left corner, (1, 1) its bottom-right corner.
struct WhiteboardItem
{
    enum class Kind { Line, Rect, Circle, Text, Path };

    // Items start this much later for each place they take in their request's list.
    static constexpr double staggerSeconds = 0.32;
    // The text size at a size factor of 1, in points.
    static constexpr double textPoints = 28;

    QUuid id = QUuid::createUuid();
    Kind kind = Kind::Line;
    QColor color;
    // The colour was not one of the named ones: lines take the theme's blue, text the board's ink.
    bool defaultColor = true;
    double delay = 0;

    // Line: start and end; `arrow` adds a head at the end.
    QPointF from;
    QPointF to;
    bool arrow = false;
    // Rect, and the rectangle a circle is drawn in.
    QRectF rect;
    // Text: its top-left corner, the words and the size factor.
    QPointF origin;
    QString text;
    double size = 1;
    // Path: at least two points.
    QList<QPointF> points;

    // One element of a draw request at `index` in its list; none when it is malformed (a missing or
    // unknown type, a required key missing or not a JSON number, a path of fewer than two points).
    [[nodiscard]] static std::optional<WhiteboardItem> parse(const QJsonObject &object, int index);
    // "red", "green", "orange", "ink" and "black" by exact name; none for anything else.
    [[nodiscard]] static std::optional<QColor> namedColor(const QString &name);
    [[nodiscard]] static QString kindName(Kind kind);
};
