#pragma once

#include "platform/Keys.h"

#include <QtGlobal>

#include <functional>
#include <memory>
#include <span>

namespace platform {

// The system-wide keyboard and pointer-button state, whichever application has focus. Sampled many times a
// second, so implementations neither allocate nor block beyond one query to the window system.
class KeyState
{
public:
    virtual ~KeyState() = default;
    // Reads the keyboard once; the three queries below answer from this reading until the next refresh.
    virtual void refresh() = 0;
    // The `modifier` bits of the modifier keys held down (either side).
    [[nodiscard]] virtual quint64 modifierFlags() const = 0;
    [[nodiscard]] virtual bool isKeyDown(quint16 code) const = 0;
    // Whether any key is down besides those listed; keys without a macOS code count as well. Where presses can
    // be watched, a key pressed since the previous refresh counts even if it is up again: a tap between two
    // samples is still other input.
    [[nodiscard]] virtual bool anyKeyDownExcept(std::span<const quint16> codes) const = 0;
    // Asks the window system now: is a mouse button held? Where presses can be watched, also whether a button
    // was pressed or the wheel turned since the previous refresh (a quick click, one wheel step).
    [[nodiscard]] virtual bool anyMouseButtonDown() = 0;
    // Calls `wake` on this object's thread when a key or button may have gone down since the last refresh, so
    // a sampler can pause while no key is held. False where that cannot be watched: then sampling must never
    // pause.
    virtual bool watchKeyPresses(std::function<void()> wake) = 0;
};

[[nodiscard]] std::unique_ptr<KeyState> createKeyState();

} // namespace platform
