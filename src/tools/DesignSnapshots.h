#pragma once

#include <QString>

// Renders the design snapshots of the notch, the overlay, the whiteboard and the pins into PNG files, for looking at the views without a session.
class DesignSnapshots
{
public:
    // Writes "01-closed.png" … "07-notice.png", "40-overlay.png", "41-whiteboard.png" and "42-pins.png" into `folder` (created if needed). False if any failed.
    static bool render(const QString &folder);
};
