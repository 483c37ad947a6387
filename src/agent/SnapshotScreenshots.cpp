#include "SnapshotScreenshots.h"

#include "computer/ScreenSnapshot.h"
#include "platform/PermissionService.h"

SnapshotScreenshots::SnapshotScreenshots(ScreenSnapshot &snapshot, platform::PermissionService &permissions)
    : m_snapshot(snapshot)
    , m_permissions(permissions)
{
}

QCoro::Task<std::optional<AgentImage>> SnapshotScreenshots::capture(int maxWidth, std::optional<QRectF> screen,
                                                                    QList<QList<QPointF>> strokes)
{
    std::optional<QRect> frame;
    if (screen)
        frame = screen->toAlignedRect();
    const std::optional<ScreenSnapshot::Image> image = co_await m_snapshot.capture(maxWidth, frame, strokes);
    if (!image)
        co_return std::nullopt;
    co_return AgentImage{image->data, image->width, image->height, image->scale};
}

std::optional<QRectF> SnapshotScreenshots::lastScreenFrame() const
{
    if (const std::optional<QRect> frame = m_snapshot.lastScreenFrame())
        return QRectF(*frame);
    return std::nullopt;
}

bool SnapshotScreenshots::capturePermitted() const
{
    return m_permissions.isGranted(Permission::Screen);
}
