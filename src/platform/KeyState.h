#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <span>

namespace platform {

// macOS virtual key codes: the portable code names keys by these on every platform.
namespace keycode {
inline constexpr quint16 escape = 53;
inline constexpr quint16 rightCommand = 54;
inline constexpr quint16 command = 55;
inline constexpr quint16 shift = 56;
inline constexpr quint16 capsLock = 57;
inline constexpr quint16 option = 58;
inline constexpr quint16 control = 59;
inline constexpr quint16 rightShift = 60;
inline constexpr quint16 rightOption = 61;
inline constexpr quint16 rightControl = 62;
inline constexpr quint16 function = 63;
} // namespace keycode

// Modifier bits, the standard event-flag masks.
namespace modifier {
inline constexpr quint64 shift = 0x20000;
inline constexpr quint64 control = 0x40000;
inline constexpr quint64 option = 0x80000;
inline constexpr quint64 command = 0x100000;
inline constexpr quint64 function = 0x800000;
} // namespace modifier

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
