/*
 * Moves its window on a left-button drag: the window manager's own move is tried first, and
 * otherwise the window keeps its offset from the pressed point.
 */
#include "WindowMover.h"

#include <QMouseEvent>
#include <QQuickWindow>

WindowMover::WindowMover(QQuickItem *parent)
    : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
}

void WindowMover::mousePressEvent(QMouseEvent *event)
{
    QQuickWindow *window = this->window();
    if (!window) {
        event->ignore();
        return;
    }
    event->accept();
    // A window manager that supports it moves the window itself (with its own snapping and limits).
    if (window->startSystemMove())
        return;
    m_dragging = true;
    m_pressGlobal = event->globalPosition().toPoint();
    m_windowStart = window->position();
}

void WindowMover::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || !window())
        return;
    // Pressed at (100,100) with the window at (500,300), pointer now at (130,90): the window goes
    // to (530,290).
    window()->setPosition(m_windowStart + event->globalPosition().toPoint() - m_pressGlobal);
}

void WindowMover::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}

void WindowMover::mouseUngrabEvent()
{
    m_dragging = false;
}
