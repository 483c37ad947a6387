#pragma once

#include "platform/KeyState.h"

namespace platform {

// Headless stand-in: no key and no mouse button is ever down.
class NullKeyState : public KeyState
{
public:
    void refresh() override {}
    [[nodiscard]] quint64 modifierFlags() const override { return 0; }
    [[nodiscard]] bool isKeyDown(quint16) const override { return false; }
    [[nodiscard]] bool anyKeyDownExcept(std::span<const quint16>) const override { return false; }
    [[nodiscard]] bool anyMouseButtonDown() override { return false; }
    // Nothing is ever pressed, so there is never a reason to wake.
    bool watchKeyPresses(std::function<void()>) override { return true; }
};

} // namespace platform
