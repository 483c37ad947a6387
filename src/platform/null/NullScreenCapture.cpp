#include "NullScreenCapture.h"

namespace platform {

std::optional<QImage> NullScreenCapture::capture(QRect area, QSize outputSize, QList<quintptr>)
{
    if (area.isEmpty() || outputSize.isEmpty())
        return std::nullopt;
    QImage image(outputSize, QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    image.fill(fill);
    return image;
}

} // namespace platform
