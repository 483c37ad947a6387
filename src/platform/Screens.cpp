#include "Screens.h"

namespace platform {

std::optional<ScreenInfo> Screens::mainScreen() const
{
    const QList<ScreenInfo> all = screens();
    for (const ScreenInfo &screen : all) {
        if (screen.primary)
            return screen;
    }
    if (all.isEmpty())
        return std::nullopt;
    return all.first();
}

std::optional<ScreenInfo> Screens::preferredScreen() const
{
    for (const ScreenInfo &screen : screens()) {
        if (screen.cameraHousing)
            return screen;
    }
    return mainScreen();
}

std::optional<ScreenInfo> Screens::screenAt(QPoint point) const
{
    for (const ScreenInfo &screen : screens()) {
        if (screen.frame.contains(point))
            return screen;
    }
    return mainScreen();
}

} // namespace platform
