#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

namespace platform {

// One display as the notch, glow and overlay see it, in global top-left-origin coordinates.
struct ScreenInfo
{
    QString name;
    QRect frame;
    QRect availableFrame;
    bool primary = false;
    double devicePixelRatio = 1.0;
    // The camera housing's rectangle where the display has one; no X11 screen does.
    std::optional<QRect> cameraHousing;

    // Height of the band at the top that belongs to the system (a top panel, or the notch).
    [[nodiscard]] int topInset() const { return availableFrame.top() - frame.top(); }
    friend bool operator==(const ScreenInfo &, const ScreenInfo &) = default;
};

// Screens and pointer geometry.
class Screens
{
public:
    virtual ~Screens() = default;
    [[nodiscard]] virtual QList<ScreenInfo> screens() const = 0;
    [[nodiscard]] virtual QPoint mouseLocation() const = 0;

    // The primary screen, else the first one.
    [[nodiscard]] std::optional<ScreenInfo> mainScreen() const;
    // The screen with a camera housing, else the main screen.
    [[nodiscard]] std::optional<ScreenInfo> preferredScreen() const;
    // The screen under a global point, else the main screen.
    [[nodiscard]] std::optional<ScreenInfo> screenAt(QPoint point) const;
};

[[nodiscard]] std::unique_ptr<Screens> createScreens();

} // namespace platform
