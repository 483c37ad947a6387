#pragma once

#include "platform/TextInput.h"
#include "platform/x11/X11LiftedKeys.h"

#include <QString>

#include <memory>

namespace platform {

// Synthetic keys through XTest on its own X connection. A character the layout lacks is typed from a
// spare keycode (one without symbols) that lends it for a while: each piece's missing characters are put
// on spare keycodes in one batch, the server is asked until it reports the new mapping, and only then
// are the keys pressed. The spare keycodes go back to empty once typing has been quiet for a moment,
// not right away: the receiving application looks a keycode up only when it reads the key event, and
// a keycode emptied (or lent to another character) before that would lose or change the character.
//
// The keys go out on a thread of its own, in the order they were queued: waiting for the mapping, or for a
// lent keycode to be free again, never holds up the caller's event loop, and `cancel` stops a long text
// between two keys. The user's held modifiers lifted around each burst are put on record in `lifted`.
class X11TextInput : public TextInput
{
public:
    // How long typing must be quiet before the spare keycodes are emptied again.
    static constexpr int restoreAfterMs = 3000;

    // `display` empty: $DISPLAY.
    explicit X11TextInput(QString display = {}, std::shared_ptr<x11::LiftedKeys> lifted = {});
    // Drops the keys not yet gone out and empties the lent keycodes.
    ~X11TextInput() override;
    X11TextInput(const X11TextInput &) = delete;
    X11TextInput &operator=(const X11TextInput &) = delete;

    [[nodiscard]] bool isAvailable() const override;
    void typeText(const QString &text) override;
    void pressBackspace(int count) override;
    void pressChord(Qt::KeyboardModifiers modifiers, char32_t key) override;
    void cancel() override;
    [[nodiscard]] bool isBusy() const override;
    QCoro::Task<bool> finished() override;

    // Empties the spare keycodes lent to characters once the keys queued so far have gone out; returns
    // when it is done.
    void restoreKeymap();
    // Spare keycodes currently holding a character.
    [[nodiscard]] int lentKeycodes() const;

private:
    struct Connection;
    struct Worker;
    std::unique_ptr<Connection> m_x;
    std::unique_ptr<Worker> m_worker;
};

} // namespace platform
