#pragma once

#include <QObject>

class QSocketNotifier;

namespace platform {

// Turns SIGTERM and SIGINT into an ordinary quit of the event loop, so that what quitting tidies up (keys
// and mouse buttons held for the agent, lent keycodes) is tidied up when the session ends or someone
// kills Pello too. A second signal while quitting takes its default course. One per process.
class QuitSignals : public QObject
{
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace platform
