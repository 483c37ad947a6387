/*
 * A single-shot timer is restarted by every text change, cursor move or focus change of the
 * target. When it fires while the target still has focus, the application-wide cursor flash time
 * is saved and set to 0; the next wake, or the destructor, puts the saved value back. m_saved is
 * both the saved value and the resting flag: it is non-zero only while the setting is replaced.
 * setTarget and setAfter both end in wake, so a new target or interval starts the wait afresh.
 */
#include "CaretRest.h"

#include <QGuiApplication>
#include <QStyleHints>

CaretRest::CaretRest(QObject *parent)
    : QObject(parent)
{
    m_idle.setSingleShot(true);
    // Ten seconds until `after` is set.
    m_idle.setInterval(10'000);
    connect(&m_idle, &QTimer::timeout, this, &CaretRest::rest);
}

CaretRest::~CaretRest()
{
    // The blink setting is shared by all fields, so a resting caret must not leave the others
    // still after this object goes.
    if (m_saved > 0)
        QGuiApplication::styleHints()->setCursorFlashTime(m_saved);
}

void CaretRest::setTarget(QQuickItem *target)
{
    if (m_target == target)
        return;
    // The old field's signals are dropped first, so its edits no longer wake this one.
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_target = target;
    if (target) {
        // By name: the text items' classes are not public, and both kinds have these signals.
        m_connections << connect(target, SIGNAL(textChanged()), this, SLOT(wake()))
                      << connect(target, SIGNAL(cursorPositionChanged()), this, SLOT(wake()))
                      << connect(target, &QQuickItem::activeFocusChanged, this, &CaretRest::wake);
    }
    Q_EMIT targetChanged();
    wake();
}

void CaretRest::setAfter(int milliseconds)
{
    if (milliseconds == m_idle.interval())
        return;
    m_idle.setInterval(milliseconds);
    Q_EMIT afterChanged();
    wake();
}

void CaretRest::wake()
{
    if (m_saved > 0) {
        QGuiApplication::styleHints()->setCursorFlashTime(m_saved);
        m_saved = 0;
        Q_EMIT restingChanged();
    }
    // The wait runs only while the field has focus, so rest never fires for a field without the
    // keyboard.
    if (m_target && m_target->hasActiveFocus())
        m_idle.start();
    else
        m_idle.stop();
}

void CaretRest::rest()
{
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // With blinking already off there is nothing to save; m_saved stays 0, which reads as awake.
    if (!m_target || !m_target->hasActiveFocus() || flash <= 0)
        return;
    m_saved = flash;
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    Q_EMIT restingChanged();
}
