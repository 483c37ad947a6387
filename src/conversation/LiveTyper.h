#pragma once

#include <QString>
#include <QStringList>

namespace platform {
class TextInput;
}

// Types the text of a dictation into the focused application while it grows, and corrects it when the
// recognition revises earlier words: each update sends only backspaces for the changed tail and the new
// tail, compared by user-perceived characters (grapheme clusters), so an emoji with a skin tone or a
// letter with a combining mark is one character.
class LiveTyper
{
public:
    // What one Backspace removes in the receiving application. Qt and GTK text fields and terminals
    // remove one code point of an emoji sequence (a skin tone, a joiner) per press; macOS text views
    // remove the whole cluster.
    enum class Backspace { perCodePoint, perCluster };

    explicit LiveTyper(platform::TextInput &input, Backspace backspace = Backspace::perCodePoint);

    // Makes the focused application's text end with `text` instead of what was typed before. Does
    // nothing while synthetic input is unavailable (`typed` stays as it is) or after `stop`.
    void show(const QString &text);
    // A new dictation types from scratch.
    void reset();
    // Drops what has not been typed yet and types nothing more until `reset`: what arrived is no longer
    // known, so later differences would be taken from the wrong text.
    void stop();
    // What this typer has typed during the current dictation, one grapheme cluster per entry.
    [[nodiscard]] const QStringList &typed() const { return m_typed; }

private:
    platform::TextInput &m_input;
    Backspace m_backspace;
    QStringList m_typed;
    bool m_stopped = false;
};
