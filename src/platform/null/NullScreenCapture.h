#pragma once

#include "platform/ScreenCapture.h"

namespace platform {

// Headless stand-in: a plain dark grey picture of the requested output size.
class NullScreenCapture : public ScreenCapture
{
public:
    static constexpr QRgb fill = 0xff202020;
    [[nodiscard]] std::optional<QImage> capture(QRect area, QSize outputSize, QList<quintptr> excluded) override;
};

} // namespace platform
