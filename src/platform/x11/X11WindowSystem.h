#pragma once

#include "platform/WindowSystem.h"

namespace platform {

// Floating windows on the X server through Qt's own connection: EWMH states (above, sticky, skip taskbar and
// pager), XFixes input shapes, _NET_ACTIVE_WINDOW. Pointer watches read XInput2 raw events on a connection of
// their own. Under another Qt platform (offscreen) every call does nothing.
class X11WindowSystem : public WindowSystem
{
public:
    void setInputRegion(QWindow *window, const std::optional<QRegion> &region) override;
    // Our windows bypass the window manager, so focus is set on the server directly.
    void takeFocus(QWindow *window) override;
    // EWMH _NET_ACTIVE_WINDOW, else the X input focus.
    [[nodiscard]] quintptr activeWindow() const override;
    // Through the window manager where there is one, else by focusing the window directly.
    void activate(quintptr window) override;
    [[nodiscard]] std::unique_ptr<PointerWatch> watchPointer(PointerWatch::Kind kind) override;

protected:
    void applyFloatingStates(QWindow *window) override;
};

} // namespace platform
