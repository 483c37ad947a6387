#pragma once

#include "platform/WindowSystem.h"

namespace platform {

// Headless stand-in: windows keep Qt's own handling, no window is ever active, the pointer is never heard.
class NullWindowSystem : public WindowSystem
{
public:
    void setInputRegion(QWindow *, const std::optional<QRegion> &) override {}
    [[nodiscard]] quintptr activeWindow() const override { return 0; }
    void activate(quintptr) override {}
    [[nodiscard]] std::unique_ptr<PointerWatch> watchPointer(PointerWatch::Kind) override
    {
        return std::make_unique<Silent>();
    }

protected:
    void applyFloatingStates(QWindow *) override {}

private:
    class Silent : public PointerWatch
    {
    public:
        [[nodiscard]] bool available() const override { return false; }
        void setEnabled(bool) override {}
    };
};

} // namespace platform
