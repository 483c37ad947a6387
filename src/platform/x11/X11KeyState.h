#pragma once

#include "platform/KeyState.h"
#include "platform/x11/X11LiftedKeys.h"

#include <QString>

#include <array>
#include <memory>

namespace platform {

// Key states from XQueryKeymap and mouse buttons from XQueryPointer, on an X connection of its own so the
// samples never queue behind the GUI's requests. Keys are matched to macOS codes through their keysyms,
// resolved to keycodes once at construction; a later change of the keyboard layout is not followed.
// XInput 2 raw key and button presses tell a resting sampler when to look again, and are remembered until
// the next reading: a tap, a click or a wheel step between two samples still counts as other input. Keys that
// synthetic typing lets go of for a moment on the user's behalf (`lifted`) read as held.
class X11KeyState : public KeyState
{
public:
    // `display` empty: $DISPLAY. Without a display every key and button reads as up.
    explicit X11KeyState(QString display = {}, std::shared_ptr<x11::LiftedKeys> lifted = {});
    ~X11KeyState() override;
    X11KeyState(const X11KeyState &) = delete;
    X11KeyState &operator=(const X11KeyState &) = delete;

    void refresh() override;
    [[nodiscard]] quint64 modifierFlags() const override;
    [[nodiscard]] bool isKeyDown(quint16 code) const override;
    // Keys and buttons pressed since the previous refresh count as down here, even if let go again.
    [[nodiscard]] bool anyKeyDownExcept(std::span<const quint16> codes) const override;
    [[nodiscard]] bool anyMouseButtonDown() override;
    // Raw key and button presses on the root window, read when the connection's socket has data.
    bool watchKeyPresses(std::function<void()> wake) override;

    [[nodiscard]] bool isConnected() const;

private:
    // One bit per X keycode, as XQueryKeymap reports them.
    using KeycodeMask = std::array<quint8, 32>;
    struct Connection;

    void selectRawPresses();
    // Reads the events queued on the connection and remembers the presses; true if anything went down.
    bool drainEvents();

    std::unique_ptr<Connection> m_x;
    std::shared_ptr<x11::LiftedKeys> m_lifted;
    KeycodeMask m_keymap{};
    // Raw presses read since the last refresh, and those the last refresh took over.
    KeycodeMask m_pressedPending{};
    KeycodeMask m_pressedSinceRefresh{};
    bool m_buttonPending = false;
    bool m_buttonSinceRefresh = false;
    // The X keycodes of each macOS code of the table; empty masks for the rest.
    std::array<KeycodeMask, 128> m_keycodes{};
    quint64 m_flags = 0;
};

} // namespace platform
