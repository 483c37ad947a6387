#pragma once

#include <QCoro/QCoroTask>
#include <QPointF>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace platform {

class TextInput;

// Synthetic mouse, keyboard and scroll events for the agent's computer actions, posted as if from the
// user's own devices. Points are event coordinates (the overlay's `globalPoint`). Events that cannot be
// made (no display, no XTest) are dropped without a word, as the caller expects.
class SyntheticInput
{
public:
    enum class Button { left, right };

    virtual ~SyntheticInput() = default;
    // Whether the events reach other applications (on X11: the XTest extension is present).
    [[nodiscard]] virtual bool isAvailable() const = 0;
    virtual void moveMouse(QPointF to) = 0;
    // `clickCount` numbers the press within a multi-click (2 = the second press of a double click).
    // Where the window system has no such field (X11), receivers count fast presses themselves.
    virtual void mouseButton(Button button, bool down, QPointF at, int clickCount) = 0;
    // Pointer motion with the left button held.
    virtual void dragMouse(QPointF to) = 0;
    // One scroll in pixels: positive `vertical` scrolls up (towards the top), positive `horizontal`
    // left, as a wheel turned away from the user or to the left.
    virtual void scroll(int vertical, int horizontal) = 0;
    // Types one piece of text exactly as given (a few dozen UTF-16 units at most). The text may go out
    // in the background, after this returns: `textTyped` tells when it has.
    virtual void typeText(const QString &text) = 0;
    // A key by macOS virtual key code, with the `modifier` flags of KeyState.h held around it.
    virtual void key(quint16 code, quint64 modifiers, bool down) = 0;

    // Resumes once all text handed to `typeText` so far has gone out: true, or false when `cancelTyping`
    // dropped some of it.
    virtual QCoro::Task<bool> textTyped() { co_return true; }
    // Drops the text not typed yet; the text being typed stops between two keys.
    virtual void cancelTyping() {}
    // Lets go of every key and mouse button these events hold down (a drag's button) and drops the text
    // not typed yet: for quitting in the middle of an action.
    virtual void releaseAll() {}
};

// Text goes out through `text`, shared with whoever else types; a text input of its own when none is given.
[[nodiscard]] std::unique_ptr<SyntheticInput> createSyntheticInput(std::shared_ptr<TextInput> text = {});

} // namespace platform
