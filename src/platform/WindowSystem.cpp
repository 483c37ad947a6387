#include "WindowSystem.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

namespace platform {

void OwnWindows::add(QWindow *window)
{
    if (window && !m_windows.contains(window))
        m_windows.append(window);
}

void OwnWindows::remove(QWindow *window)
{
    m_windows.removeAll(window);
}

QList<quintptr> OwnWindows::nativeIds() const
{
    QList<quintptr> ids;
    for (const QPointer<QWindow> &window : m_windows) {
        // winId() would create a native window for one that has none yet.
        if (window && window->handle())
            ids.append(window->winId());
    }
    return ids;
}

namespace {
// Kept on the window itself, so any of our windows can be ordered against the others.
constexpr const char *levelProperty = "pelloWindowLevel";

int levelOf(const QWindow *window)
{
    return window->property(levelProperty).toInt();
}
} // namespace

void WindowSystem::configure(QWindow *window, int level)
{
    window->setProperty(levelProperty, level);
    window->setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus
                     | Qt::NoDropShadowWindowHint);
    applyFloatingStates(window);
    m_own.add(window);
}

void WindowSystem::orderFront(QWindow *window)
{
    // Every window asks to be kept above others, so a window mapped or raised later would cover an earlier
    // one of a higher level (the notch under the glow): raise the higher ones back, lowest level first.
    window->show();
    window->raise();
    const int level = levelOf(window);
    QList<QWindow *> above;
    for (QWindow *other : QGuiApplication::topLevelWindows()) {
        if (other != window && other->isVisible() && levelOf(other) > level)
            above.append(other);
    }
    std::stable_sort(above.begin(), above.end(),
                     [](const QWindow *a, const QWindow *b) { return levelOf(a) < levelOf(b); });
    for (QWindow *other : std::as_const(above))
        other->raise();
}

void WindowSystem::setAcceptsKeyboard(QWindow *window, bool accepts)
{
    window->setFlag(Qt::WindowDoesNotAcceptFocus, !accepts);
}

void WindowSystem::takeFocus(QWindow *window)
{
    window->requestActivate();
}

} // namespace platform
