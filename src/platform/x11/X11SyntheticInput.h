#pragma once

#include "platform/SyntheticInput.h"
#include "platform/TextInput.h"

#include <QList>
#include <QString>

#include <memory>

namespace platform {

// Mouse, key and wheel events through XTest on an X connection of its own; text through a TextInput (on X11
// an X11TextInput, which types characters the layout lacks), shared with the dictation's typing. X has no
// click-count field: a double click is two fast presses, which the receiving toolkit counts itself.
// Scrolling is in wheel clicks (buttons 4 to 7). The agent names shortcuts the macOS way; Command is the
// shortcut key there, which is Control here ("cmd+c" copies, "cmd+l" must not lock the screen), and Option
// is Alt. Keys and buttons still down when it goes away are released.
class X11SyntheticInput : public SyntheticInput
{
public:
    // Qt and GTK scroll three lines per wheel click, about 50 pixels of ordinary text.
    static constexpr int pixelsPerWheelClick = 50;
    // A page or two per request; larger deltas would flood the receiver with clicks.
    static constexpr int maxWheelClicks = 200;

    // `display` empty: $DISPLAY. `text` empty: an X11TextInput of its own on that display.
    explicit X11SyntheticInput(QString display = {}, std::shared_ptr<TextInput> text = {});
    ~X11SyntheticInput() override;
    X11SyntheticInput(const X11SyntheticInput &) = delete;
    X11SyntheticInput &operator=(const X11SyntheticInput &) = delete;

    [[nodiscard]] bool isAvailable() const override;
    void moveMouse(QPointF to) override;
    void mouseButton(Button button, bool down, QPointF at, int clickCount) override;
    void dragMouse(QPointF to) override;
    void scroll(int vertical, int horizontal) override;
    void typeText(const QString &text) override;
    void key(quint16 code, quint64 modifiers, bool down) override;
    QCoro::Task<bool> textTyped() override;
    void cancelTyping() override;
    void releaseAll() override;

    // Wheel clicks for a pixel delta: at least one for any movement, at most `maxWheelClicks`.
    [[nodiscard]] static int wheelClicks(int pixels);

private:
    struct Connection;
    std::unique_ptr<Connection> m_x;
    std::shared_ptr<TextInput> m_text;
    // Buttons and keycodes this has pressed and not yet released.
    QList<unsigned> m_heldButtons;
    QList<unsigned> m_heldKeys;
};

} // namespace platform
