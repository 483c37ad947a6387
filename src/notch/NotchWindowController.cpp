/*
 * Keeps one fixed notch window in step with the shared state. The view model's form gives the
 * shape, and the controller turns it into a mouse input region, so clicks outside the hovered zone
 * pass through. Hover is recomputed from the global pointer position on window enter, leave and
 * move events, and written back to the state. When the state's panel opens, the window takes input
 * everywhere, the keyboard and the focus; on close, focus returns to the remembered window. A
 * global click watch runs only while a panel or the context menu is open, and closes them when a
 * click lands outside.
 */
#include "NotchWindowController.h"

#include "FloatingWindows.h"
#include "NotchGeometry.h"
#include "NotchViewModel.h"

#include "app/PelloSettings.h"
#include "app/PelloState.h"

#include <QMouseEvent>
#include <QQuickView>

using namespace Qt::StringLiterals;

NotchWindowController::NotchWindowController(PelloState &state, PelloSettings &settings, FloatingWindows &windows,
                                             PanelActions &actions, QObject *panel, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_screens(windows.screens())
    , m_system(windows.system())
    , m_screen(windows.screen())
    , m_layout(NotchGeometry::notchSize(m_screen))
    , m_windowFrame(NotchGeometry::windowFrame(m_screen, m_layout.notch()))
    , m_model(new NotchViewModel(state, settings, m_layout, &actions, this))
    , m_clicks(m_system.watchPointer(platform::PointerWatch::Kind::Clicks))
{
    // The panel's model travels as a plain object: the notch does not depend on the panel's types.
    m_window = windows.create(
        {.source = QUrl(u"qrc:/qt/qml/Pello/notch/qml/NotchView.qml"_s),
         .properties = {{u"model"_s, QVariant::fromValue(m_model)}, {u"panel"_s, QVariant::fromValue(panel)}},
         .title = u"Pello"_s,
         .level = platform::WindowSystem::notchLevel,
         .input = FloatingWindows::Input::Shaped,
         .geometry = m_windowFrame.toAlignedRect()});
    m_window->installEventFilter(this);

    connect(m_model, &NotchViewModel::formChanged, this, &NotchWindowController::applyInputRegion);
    connect(m_model, &NotchViewModel::menuAreaChanged, this, &NotchWindowController::menuChanged);
    // Only a change between open and closed counts. The reaction is queued to a later event loop
    // turn behind a QPointer, so it runs after this emission finishes and not at all once the
    // controller is gone.
    connect(&m_state, &PelloState::panelChanged, this, [this] {
        const bool open = m_state.panel().has_value();
        if (m_panelOpen == open)
            return;
        m_panelOpen = open;
        QPointer<NotchWindowController> self(this);
        QMetaObject::invokeMethod(
            this,
            [self, open] {
                if (self)
                    self->panelChanged(open);
            },
            Qt::QueuedConnection);
    });
    // Seeded after connecting, so it is never empty from here on. show() replays a panel that is
    // already open from it, because the lambda reacts only to later changes.
    m_panelOpen = m_state.panel().has_value();
    connect(m_clicks.get(), &platform::PointerWatch::happened, this, &NotchWindowController::clickedSomewhere);
}

NotchWindowController::~NotchWindowController() = default;

// applyInputRegion does nothing while the window is hidden, so the region can only be set after
// orderFront has shown the window.
void NotchWindowController::show()
{
    m_system.orderFront(m_window.get());
    applyInputRegion();
    if (m_panelOpen.value_or(false))
        panelChanged(true);
}

QRectF NotchWindowController::visibleRect() const
{
    return NotchGeometry::visibleRect(m_screen, m_model->formSize());
}

// Both rectangles and the mouse location are in global coordinates. While the menu is open,
// hovering stays true wherever the pointer is.
void NotchWindowController::updateHover()
{
    // The open context menu belongs to the notch: moving onto it must not shrink the form away from it.
    const bool inside =
        m_model->menuOpen() || NotchGeometry::hoverRect(visibleRect()).contains(m_screens.mouseLocation());
    m_state.setHovering(inside);
    applyInputRegion();
}

// Going from global to window coordinates subtracts the frame's origin. For example, with the
// frame at (760, 0), a hover rect (800, 0, 320, 40) becomes (40, 0, 320, 40).
QRegion NotchWindowController::inputRegion() const
{
    // Outside the hover zone every click reaches the window beneath; entering it gives us the pointer.
    const QRectF zone = NotchGeometry::hoverRect(visibleRect()).translated(-m_windowFrame.topLeft());
    QRegion region(zone.toAlignedRect());
    // The menu reaches below the shape; its entries must take the clicks meant for them.
    if (m_model->menuOpen())
        region += m_model->menuArea().toAlignedRect();
    return region;
}

// Clicks are watched while either a panel or the menu is open, so the menu can still be dismissed
// with no panel. updateHover then refreshes hovering and the region for the new menu area.
void NotchWindowController::menuChanged()
{
    m_clicks->setEnabled(m_panelOpen.value_or(false) || m_model->menuOpen());
    updateHover();
}

// With a panel open, std::nullopt makes the whole window take input, not just the hover zone.
void NotchWindowController::applyInputRegion()
{
    if (!m_window->isVisible())
        return;
    if (m_state.panel()) {
        m_system.setInputRegion(m_window.get(), std::nullopt);
        return;
    }
    m_system.setInputRegion(m_window.get(), inputRegion());
}

// Events are only observed; the base result is returned, so the view still receives them.
bool NotchWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.get()) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::MouseMove:
            updateHover();
            break;
        case QEvent::MouseButtonPress:
            clickedSomewhere();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// inputRegion is in window coordinates, so the global pointer is shifted by the frame origin
// before the test. The panel closes only for clicks outside the current form's visible rect, which
// is tighter than the hover zone.
void NotchWindowController::clickedSomewhere()
{
    const QPoint pointer = m_screens.mouseLocation();
    // A click beyond the menu and the notch went to another window: the menu gives way, as menus do.
    if (m_model->menuOpen() && !inputRegion().contains(pointer - m_windowFrame.topLeft().toPoint()))
        m_model->closeMenu();
    if (m_state.panel() && !visibleRect().contains(pointer))
        m_state.setPanel(std::nullopt);
}

// Focus is remembered only for a foreign window, so closing never activates one of our own
// windows. It is reset to 0 after use, so it is activated at most once.
void NotchWindowController::panelChanged(bool open)
{
    m_system.setAcceptsKeyboard(m_window.get(), open);
    m_clicks->setEnabled(open || m_model->menuOpen());
    if (open) {
        applyInputRegion();
        const quintptr active = m_system.activeWindow();
        if (active && !m_system.ownWindows().nativeIds().contains(active))
            m_previousWindow = active;
        m_system.orderFront(m_window.get());
        m_system.takeFocus(m_window.get());
    } else {
        if (m_previousWindow) {
            m_system.activate(m_previousWindow);
            m_previousWindow = 0;
        }
        // Once the panel is closed, this recomputes hovering and returns the window to the shaped
        // input region.
        updateHover();
    }
}
