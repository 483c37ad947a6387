#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRect>
#include <QTest>

// Reading and driving a Qt Quick scene as a user would: items found by objectName in the visual tree (so
// Repeater and Loader contents count; view delegates are no QObject children), clicks and typing through the
// window, and looking at what a window drew.
namespace quick {

// Every visible item named `name` below `root` (root included), in tree order.
inline QList<QQuickItem *> items(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (!root || !root->isVisible())
        return found;
    if (root->objectName() == name)
        found.append(root);
    for (QQuickItem *child : root->childItems())
        found += items(child, name);
    return found;
}

// The first visible item named `name`, or null.
inline QQuickItem *item(QQuickItem *root, const QString &name)
{
    const QList<QQuickItem *> found = items(root, name);
    return found.isEmpty() ? nullptr : found.first();
}

// Every item named `name` in the window, hidden ones included, breadth first.
inline QList<QQuickItem *> items(QQuickWindow *window, const QString &name)
{
    QList<QQuickItem *> found;
    if (!window)
        return found;
    QList<QQuickItem *> open{window->contentItem()};
    while (!open.isEmpty()) {
        QQuickItem *next = open.takeFirst();
        if (next->objectName() == name)
            found.append(next);
        open.append(next->childItems());
    }
    return found;
}

inline QQuickItem *item(QQuickWindow *window, const QString &name)
{
    const QList<QQuickItem *> found = items(window, name);
    return found.isEmpty() ? nullptr : found.first();
}

// Items named `name` below `root` (root excluded), hidden ones included.
inline QList<QQuickItem *> children(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    QList<QQuickItem *> open{root};
    while (!open.isEmpty()) {
        QQuickItem *next = open.takeFirst();
        if (next != root && next->objectName() == name)
            found.append(next);
        open.append(next->childItems());
    }
    return found;
}

inline QString text(QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

// A left click in the middle of the item.
inline void click(QQuickItem *item)
{
    QQuickWindow *window = item->window();
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

// Clicks into a text field and types `text`, one key event per character.
inline void type(QQuickItem *field, const QString &text)
{
    click(field);
    for (QChar c : text) {
        const Qt::Key key = c.unicode() < 0x80 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, field->window(), key, QString(c), Qt::NoModifier);
    }
}

inline bool near(QColor a, QColor b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

// How many pixels within `radius` of `at` (image pixels) are within `tolerance` of `color`.
inline int pixelsNear(const QImage &image, QPoint at, int radius, QColor color, int tolerance = 40)
{
    int count = 0;
    for (int y = at.y() - radius; y <= at.y() + radius; ++y) {
        for (int x = at.x() - radius; x <= at.x() + radius; ++x) {
            if (image.rect().contains(x, y) && near(image.pixelColor(x, y), color, tolerance))
                ++count;
        }
    }
    return count;
}

// The same in a rectangle.
inline int pixelsIn(const QImage &image, const QRect &rect, QColor color, int tolerance = 40)
{
    int count = 0;
    const QRect clipped = rect.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (near(image.pixelColor(x, y), color, tolerance))
                ++count;
        }
    }
    return count;
}

} // namespace quick
