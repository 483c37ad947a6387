#pragma once

#include "NotchLayout.h"

#include "platform/Screens.h"
#include "platform/WindowSystem.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QRegion>

#include <memory>
#include <optional>

class FloatingWindows;
class NotchViewModel;
class PelloSettings;
class PelloState;
class QQuickView;
struct PanelActions;

// The notch window: a fixed transparent window at the top centre of the notch screen in which the view
// grows and shrinks the shape. Mouse input passes through everywhere but the hovered shape until a panel
// opens; then the window takes the keyboard, and gives it back to the previously active window on close.
class NotchWindowController : public QObject
{
    Q_OBJECT
public:
    NotchWindowController(PelloState &state, PelloSettings &settings, FloatingWindows &windows, PanelActions &actions,
                          QObject *panel = nullptr, QObject *parent = nullptr);
    ~NotchWindowController() override;

    // Maps the window; it is never hidden again.
    void show();

    [[nodiscard]] QQuickView *window() const { return m_window.get(); }
    [[nodiscard]] NotchViewModel *model() const { return m_model; }
    [[nodiscard]] const NotchLayout &layout() const { return m_layout; }
    [[nodiscard]] QRectF windowFrame() const { return m_windowFrame; }
    // The current form's shape in global coordinates.
    [[nodiscard]] QRectF visibleRect() const;
    // The window that had focus before a panel opened; 0 when none is remembered.
    [[nodiscard]] quintptr previousWindow() const { return m_previousWindow; }

    // Sets `hovering` from the pointer's position and updates where the window takes mouse input.
    void updateHover();

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void panelChanged(bool open);
    void clickedSomewhere();
    void applyInputRegion();
    void menuChanged();
    // Where the window takes mouse input while no panel is open, in window coordinates.
    [[nodiscard]] QRegion inputRegion() const;

    PelloState &m_state;
    const platform::Screens &m_screens;
    platform::WindowSystem &m_system;
    platform::ScreenInfo m_screen;
    NotchLayout m_layout;
    QRectF m_windowFrame;
    NotchViewModel *m_model = nullptr;
    std::unique_ptr<QQuickView> m_window;
    std::unique_ptr<platform::PointerWatch> m_clicks;
    std::optional<bool> m_panelOpen;
    quintptr m_previousWindow = 0;
};
