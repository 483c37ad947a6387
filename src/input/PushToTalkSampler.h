#pragma once

#include "input/PushToTalkHotkey.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace platform {
class KeyState;
}

// Samples the key state sixty times a second for the push-to-talk detector, from creation until it is
// destroyed. While no key is down and the detector is at rest it pauses, where the key state can wake it
// on the next key press: sampling an idle keyboard would cost more CPU than the whole process may use at rest.
// Runs on the thread it lives on (the main thread), so the detector's callbacks do too.
class PushToTalkSampler : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds interval{1000 / 60};

    explicit PushToTalkSampler(std::unique_ptr<platform::KeyState> keys, QObject *parent = nullptr);
    ~PushToTalkSampler() override;

    // The detector, for assigning its callbacks.
    [[nodiscard]] PushToTalkHotkey &hotkey() { return m_hotkey; }

    // One sample now; the timer calls it.
    void sample();
    // Paused until the next key press.
    [[nodiscard]] bool isResting() const { return !m_timer.isActive(); }

private:
    std::unique_ptr<platform::KeyState> m_keys;
    PushToTalkHotkey m_hotkey;
    QTimer m_timer;
    bool m_canRest = false;
};
