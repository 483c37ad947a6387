#pragma once

#include "platform/Graphics.h"
#include "platform/Screens.h"

#include <QRect>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

class QQuickView;
namespace platform {
class WindowSystem;
}

// Makes the Qt Quick view of every floating window (notch, glow, overlay, whiteboard, pins, onboarding):
// transparent, frameless, kept above other windows at its level, out of the taskbar and registered as one
// of ours, with the `Pello` QML module loaded.
class FloatingWindows
{
public:
    // Where the window takes the mouse and the keyboard.
    enum class Input {
        // Never: clicks reach what is beneath (glow, overlay).
        ClickThrough,
        // Where the window system's input region says; the keyboard only once allowed (notch).
        Shaped,
        // The whole window, keyboard included (whiteboard, onboarding).
        Focusable,
    };

    struct Window
    {
        // A view of the `Pello` module, e.g. "qrc:/qt/qml/Pello/guidance/EdgeGlowView.qml".
        QUrl source;
        // The root object's initial properties (models, settings).
        QVariantMap properties;
        // For the window manager's lists and the log.
        QString title;
        int level = 0;
        Input input = Input::ClickThrough;
        // Global coordinates; the whole of `screen()` when none.
        std::optional<QRect> geometry;
        // Off: while hidden the window gives back its graphics context and scene graph, for large windows that
        // are shown now and then.
        bool keepGraphics = true;
    };

    FloatingWindows(platform::WindowSystem &system, const platform::Screens &screens);

    // Picks how every Qt Quick window of the process renders (platform::chooseRendering) and tells Qt Quick.
    // Call once before the QGuiApplication exists: with the software renderer Qt's OpenGL integration is not
    // even loaded (its set-up alone would map most of a software driver).
    static platform::Rendering chooseRendering();

    // A configured view, loaded and not shown yet: show it with the window system's orderFront.
    [[nodiscard]] std::unique_ptr<QQuickView> create(const Window &window) const;

    // Shows a click-through window above the others at its level. The empty input shape survives unmapping,
    // but a first show needs it set on the mapped window, so it is set on every show.
    void orderFrontClickThrough(QQuickView *window) const;

    // The screen floating windows appear on: the one with a camera housing, else the main one, else a
    // 1440 × 900 stand-in when no screen is known.
    [[nodiscard]] platform::ScreenInfo screen() const;

    [[nodiscard]] platform::WindowSystem &system() const { return m_system; }
    [[nodiscard]] const platform::Screens &screens() const { return m_screens; }

private:
    platform::WindowSystem &m_system;
    const platform::Screens &m_screens;
};
