#pragma once

#include <QString>
#include <Qt>

#include <memory>

namespace platform {

// Synthetic keyboard input into whichever window has keyboard focus. Every key goes out with the user's
// held modifiers cleared, so text typed while Control is down (a dictation) is not read as shortcuts;
// the held keys are down again afterwards.
class TextInput
{
public:
    virtual ~TextInput() = default;
    // Whether synthetic input reaches other applications (on X11: the XTest extension is present), the
    // same answer the accessibility permission gives.
    [[nodiscard]] virtual bool isAvailable() const = 0;
    // Types one piece of text exactly as given (a few dozen UTF-16 units at most; callers split longer
    // text). Characters the keyboard layout lacks are typed as well.
    virtual void typeText(const QString &text) = 0;
    // Presses and releases Backspace `count` times.
    virtual void pressBackspace(int count) = 0;
    // Presses the chord `modifiers` + `key` (a character of the layout, such as u'v') and releases it.
    virtual void pressChord(Qt::KeyboardModifiers modifiers, char32_t key) = 0;
};

[[nodiscard]] std::unique_ptr<TextInput> createTextInput();

} // namespace platform
