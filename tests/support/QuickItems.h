#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

// Reading and driving a Qt Quick scene as a user would: items found by objectName in the visual tree (so
// Repeater and Loader contents count), clicks and typing through the window.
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

} // namespace quick
