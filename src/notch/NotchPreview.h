#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class PelloState;

// The notch frozen in a named state for screenshots, with a simulated voice level while listening or
// speaking: "peek", "listening", "thinking", "speaking", "failed"; other names change nothing.
class NotchPreview : public QObject
{
    Q_OBJECT
public:
    NotchPreview(PelloState &state, const QString &name, QObject *parent = nullptr);

    // Sets the state of the named preview.
    static void apply(PelloState &state, const QString &name);

private:
    PelloState &m_state;
    QTimer m_levelTimer;
};
