#pragma once

#include <QPoint>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Drags its window by the pointer: placed under a borderless window's content, it makes the window movable by
// its background. The window manager moves it where it can; otherwise the window follows the pointer itself.
class WindowMover : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit WindowMover(QQuickItem *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;

private:
    bool m_dragging = false;
    QPoint m_pressGlobal;
    QPoint m_windowStart;
};
