#pragma once

namespace platform {

// The desktop session Pello was started in, as its environment describes it. Global key state, synthetic
// input and screen capture need X11: under Wayland they work only through XWayland, and only with X11 windows.
struct Session
{
    // WAYLAND_DISPLAY is set, or XDG_SESSION_TYPE says "wayland".
    bool wayland = false;
    // DISPLAY is set: an X server, or XWayland under Wayland.
    bool xDisplay = false;

    // Reads the process environment.
    [[nodiscard]] static Session current();
};

} // namespace platform
