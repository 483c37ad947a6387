#pragma once

#include <QImage>
#include <QString>

// Renders the design snapshots of the notch, the overlay, the whiteboard and the pins into PNG files, for looking at
// the views without a session.
class DesignSnapshots
{
public:
    // Writes "01-closed.png" … "07-notice.png", the chat's "10-chat-empty.png" and "11-chat.png", the settings
    // pages "20-settings-account.png" … "29-…", "40-overlay.png", "41-whiteboard.png" and "42-pins.png" into
    // `folder` (created if needed). False if any failed.
    static bool render(const QString &folder);

    // The application icon: its artwork, 824 × 824 inside a margin of 100 on a 1024 × 1024 canvas, scaled to
    // `size` pixels square (tools/Artwork.cpp). False if the file could not be written.
    static bool renderIcon(const QString &path, int size = 1024);
    [[nodiscard]] static QImage icon(int size);
    // The installer artwork: 640 × 400 points at scale 2, the product name, the icon, an arrow and where
    // Pello goes (tools/Artwork.cpp).
    static bool renderDMGBackground(const QString &path);
    [[nodiscard]] static QImage dmgBackground();
};
