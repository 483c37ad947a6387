#pragma once

// Finding Qt Quick items by object name through the visual tree (view delegates are no QObject children),
// and looking at what a window drew.

#include <QColor>
#include <QImage>
#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRect>

namespace quick {

inline QList<QQuickItem *> items(QQuickWindow *window, const QString &name)
{
    QList<QQuickItem *> found;
    if (!window)
        return found;
    QList<QQuickItem *> open {window->contentItem()};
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

inline QList<QQuickItem *> children(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    QList<QQuickItem *> open {root};
    while (!open.isEmpty()) {
        QQuickItem *next = open.takeFirst();
        if (next != root && next->objectName() == name)
            found.append(next);
        open.append(next->childItems());
    }
    return found;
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
