#pragma once

#include <QString>

// Renders the design snapshots of the notch and the overlay into PNG files, for looking at the views without a session.
class DesignSnapshots
{
public:
    // Writes "01-closed.png" … "07-notice.png", the settings pages "20-settings-account.png" … "29-…" and
    // "40-overlay.png" into `folder` (created if needed). False if any failed.
    static bool render(const QString &folder);
};
