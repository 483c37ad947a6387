#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

#include <memory>
#include <optional>

namespace platform {

// Pictures of the desktop as the user sees it, mouse cursor included, minus some of Pello's own windows.
// Blocking; one object serves one thread at a time (the snapshot's worker), never the GUI connection.
class ScreenCapture
{
public:
    virtual ~ScreenCapture() = default;
    // `area` in native global pixels, scaled to `outputSize`; windows listed in `excluded` (native top-level
    // ids) and their window-manager frames are left out. Parts of `area` beyond the desktop stay black.
    // None when nothing can be captured (no display, empty area or output size).
    [[nodiscard]] virtual std::optional<QImage> capture(QRect area, QSize outputSize, QList<quintptr> excluded) = 0;
};

[[nodiscard]] std::unique_ptr<ScreenCapture> createScreenCapture();

} // namespace platform
