#pragma once

// A plain test window that logs what reaches it: mouse presses (button, position, click count), key
// presses with modifiers, wheel turns and the text typed. Self-contained, for any test that needs to see
// synthetic input arrive.

#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QString>
#include <QWheelEvent>

class ClickTarget : public QRasterWindow
{
public:
    struct Press
    {
        Qt::MouseButton button = Qt::NoButton;
        QPointF position; // window coordinates
        // 1 for a single press; 2 when the toolkit read it as the second press of a double click.
        int clicks = 1;
    };
    struct Key
    {
        int key = 0; // Qt::Key
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    struct Wheel
    {
        QPoint angleDelta; // 120 per wheel click; positive y: away from the user, positive x: left
        QPointF position;
    };

    QList<Press> presses;
    QList<Key> keys;
    QList<Wheel> wheels;
    // Text of key presses without Control, Alt or Meta, in order; control characters (Return, Tab,
    // Backspace) left out.
    QString typed;

    explicit ClickTarget(QRect geometry = {200, 150, 400, 300})
    {
        setTitle(QStringLiteral("Click target"));
        setFlag(Qt::FramelessWindowHint);
        setGeometry(geometry);
    }

    void clearLog()
    {
        presses.clear();
        keys.clear();
        wheels.clear();
        typed.clear();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(), size()), QColor(0xf2, 0xf0, 0xe8));
        painter.setPen(QPen(QColor(0x30, 0x60, 0xc0), 2));
        painter.drawRect(QRect(QPoint(1, 1), size() - QSize(2, 2)));
        painter.drawText(QRect(12, 12, width() - 24, height() - 24), Qt::TextWordWrap,
                         QStringLiteral("%1 presses, %2 keys, %3 wheel turns\n%4")
                             .arg(presses.size())
                             .arg(keys.size())
                             .arg(wheels.size())
                             .arg(typed));
        for (const Press &press : presses) {
            painter.setPen(QPen(press.button == Qt::RightButton ? Qt::red : Qt::darkGreen, 2));
            painter.drawEllipse(press.position, 4.0 * press.clicks, 4.0 * press.clicks);
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        presses.append({event->button(), event->position(), 1});
        update();
    }

    // Qt sends the second press of a double click as a press and then this event.
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (!presses.isEmpty() && presses.last().button == event->button())
            presses.last().clicks = 2;
        update();
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        keys.append({event->key(), event->modifiers(), event->text()});
        const QList<uint> points = event->text().toUcs4();
        if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !points.isEmpty()
            && QChar::category(char32_t(points.first())) != QChar::Other_Control)
            typed += event->text();
        update();
    }

    void wheelEvent(QWheelEvent *event) override
    {
        wheels.append({event->angleDelta(), event->position()});
        update();
    }
};
