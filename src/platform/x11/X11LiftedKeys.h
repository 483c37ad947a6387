#pragma once

#include <QtGlobal>

#include <array>
#include <mutex>
#include <span>

namespace platform::x11 {

// The user's held modifier keys that synthetic typing lets go of for a moment, so that the keys it types
// are not read as shortcuts; it presses them back right afterwards. The key state reads them as still held:
// a push-to-talk sample taken in that moment would otherwise see the user let go of Control and end the
// dictation being typed. Shared between the typing thread and the sampler's thread.
class LiftedKeys
{
public:
    // One bit per X keycode, as XQueryKeymap reports them.
    using Mask = std::array<quint8, 32>;

    struct Reading
    {
        Mask lifted{};
        quint64 lifts = 0;
    };

    // Called before the keys are released.
    void lift(std::span<const int> keycodes)
    {
        Mask mask{};
        for (const int keycode : keycodes) {
            if (keycode > 0 && keycode < 256)
                mask[std::size_t(keycode / 8)] |= quint8(1u << (keycode % 8));
        }
        const std::lock_guard lock(m_mutex);
        m_now = mask;
        m_last = mask;
        ++m_lifts;
    }

    // Called once the server has the keys down again.
    void pressedBack()
    {
        const std::lock_guard lock(m_mutex);
        m_now = {};
    }

    // Taken before querying the keymap.
    [[nodiscard]] Reading begin() const
    {
        const std::lock_guard lock(m_mutex);
        return {m_now, m_lifts};
    }

    // The keys to count as held in a keymap queried after `before`: lifted then, lifted now, or lifted and
    // pressed back in between (the reply may come from that moment).
    [[nodiscard]] Mask heldSince(const Reading &before) const
    {
        const std::lock_guard lock(m_mutex);
        Mask held = before.lifted;
        for (std::size_t i = 0; i < held.size(); ++i) {
            held[i] |= m_now[i];
            if (m_lifts != before.lifts)
                held[i] |= m_last[i];
        }
        return held;
    }

private:
    mutable std::mutex m_mutex;
    Mask m_now{};
    Mask m_last{};
    quint64 m_lifts = 0;
};

} // namespace platform::x11
