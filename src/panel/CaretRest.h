#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// Lets the caret of a text field stop blinking a while after the last edit, as GNOME's carets do, and
// blink again on the next key or click. A caret that blinks on and on redraws the whole window twice a
// second for as long as the field has the keyboard. Qt's fields share one blink setting, so it is set
// to "no blinking" while the field rests and put back when it wakes, loses focus or goes away.
class CaretRest : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    // Milliseconds without an edit before the caret stands still.
    Q_PROPERTY(int after READ after WRITE setAfter NOTIFY afterChanged)
    Q_PROPERTY(bool resting READ resting NOTIFY restingChanged)
public:
    explicit CaretRest(QObject *parent = nullptr);
    ~CaretRest() override;

    [[nodiscard]] QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);
    [[nodiscard]] int after() const { return m_idle.interval(); }
    void setAfter(int milliseconds);
    [[nodiscard]] bool resting() const { return m_saved > 0; }

Q_SIGNALS:
    void targetChanged();
    void afterChanged();
    void restingChanged();

private Q_SLOTS:
    // Something happened in the field: the caret blinks again and the wait starts over.
    void wake();

private:
    void rest();

    QPointer<QQuickItem> m_target;
    QList<QMetaObject::Connection> m_connections;
    QTimer m_idle;
    // The blink setting replaced while resting; 0 while awake.
    int m_saved = 0;
};
