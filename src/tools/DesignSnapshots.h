#pragma once

#include <QString>

// Renders the design snapshots of the notch and the overlay into PNG files, for looking at the views without a session.
class DesignSnapshots
{
public:
    // Writes "01-closed.png" … "07-notice.png", the chat's "10-chat-empty.png" and "11-chat.png", and
    // "40-overlay.png" into `folder` (created if needed). False if any failed.
    static bool render(const QString &folder);
};
