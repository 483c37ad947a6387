#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <optional>

class QDebug;

namespace platform {
class KeyState;
}

// Turns held modifier keys into push-to-talk press, release and abort events: Control and Option together
// talk to the agent, Control alone dictates. Fed one sample of the key state at a time with the time it
// was taken (PushToTalkSampler does so sixty times a second); it reads no clock and starts no timer itself.
class PushToTalkHotkey
{
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    enum class Mode {
        Pello, // Control and Option
        Dictation, // Control alone
    };

    struct Candidate
    {
        Mode mode;
        TimePoint since;
        friend bool operator==(const Candidate &, const Candidate &) = default;
    };

    // Assigned by the owner after creation; all are called synchronously from `tick`.
    std::function<void(Mode)> onPress = [](Mode) {};
    // The confirmed press ended because its keys were let go.
    std::function<void(Mode)> onRelease = [](Mode) {};
    // The confirmed press was cancelled by another key or a mouse button.
    std::function<void(Mode)> onAbort = [](Mode) {};
    // Escape went down while no press is active.
    std::function<void()> onEscape = [] {};
    // Control has been held for `controlDownDelay`, once per hold: time to connect ahead of a press.
    std::function<void()> onControlDown = [] {};

    // How long the keys must be held before a press counts.
    std::chrono::milliseconds pelloDelay{100};
    std::chrono::milliseconds dictationDelay{280};
    std::chrono::milliseconds controlDownDelay{60};

    // One sample: `keys` holds a fresh reading taken at `now`.
    void tick(TimePoint now, platform::KeyState &keys);

    [[nodiscard]] std::optional<Mode> active() const { return m_active; }
    [[nodiscard]] std::optional<Candidate> candidate() const { return m_candidate; }
    [[nodiscard]] bool isBlocked() const { return m_blocked; }
    [[nodiscard]] std::optional<TimePoint> controlSince() const { return m_controlSince; }
    // Nothing held, timed, pressed, blocked or remembered: a sample with every key up changes nothing.
    [[nodiscard]] bool isAtRest() const
    {
        return !m_controlSince && !m_candidate && !m_active && !m_blocked && !m_escapeWasDown;
    }

private:
    std::optional<TimePoint> m_controlSince;
    bool m_preparedForThisPress = false;
    std::optional<Candidate> m_candidate;
    std::optional<Mode> m_active;
    // After a release or abort no press starts until Control and Option are both up.
    bool m_blocked = false;
    bool m_escapeWasDown = false;
};

QDebug operator<<(QDebug debug, PushToTalkHotkey::Mode mode);
