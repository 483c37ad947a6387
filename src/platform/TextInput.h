#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <Qt>

#include <memory>

namespace platform {

// Synthetic keyboard input into whichever window has keyboard focus. Every key goes out with the user's
// held modifiers cleared, so text typed while Control is down (a dictation) is not read as shortcuts;
// the held keys are down again afterwards.
//
// Keys may go out in the background, in the order they were handed over: none of the calls below waits
// for them, so a long text never holds up the caller's thread.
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

    // Drops every key not yet gone out; a text being typed stops between two keys. Nothing stays pressed.
    virtual void cancel() {}
    // Whether keys handed over are still going out.
    [[nodiscard]] virtual bool isBusy() const { return false; }
    // Resumes once everything handed over so far has gone out: true, or false when `cancel` dropped some.
    virtual QCoro::Task<bool> finished() { co_return true; }
};

[[nodiscard]] std::unique_ptr<TextInput> createTextInput();

} // namespace platform
