#pragma once

#include "ScreenshotProvider.h"

class ScreenSnapshot;
namespace platform {
class PermissionService;
}

// The agent link's screenshots, taken by ScreenSnapshot.
class SnapshotScreenshots : public ScreenshotProvider
{
public:
    SnapshotScreenshots(ScreenSnapshot &snapshot, platform::PermissionService &permissions);

    QCoro::Task<std::optional<AgentImage>> capture(int maxWidth, std::optional<QRectF> screen,
                                                   QList<QList<QPointF>> strokes) override;
    [[nodiscard]] std::optional<QRectF> lastScreenFrame() const override;
    [[nodiscard]] bool capturePermitted() const override;

private:
    ScreenSnapshot &m_snapshot;
    platform::PermissionService &m_permissions;
};
