#pragma once

#include "agent/ScreenshotProvider.h"

#include <QString>

#include <optional>

// What the conversation needs from the components around it; each is implemented by the real one
// (overlay, computer executor, live typer, sounds) and faked in tests.

// Records the user's mouse trail while the talk keys are held.
class InkOverlay
{
public:
    virtual ~InkOverlay() = default;
    virtual void beginInk() = 0;
    // Stops recording; the strokes with the screen they were drawn on, or none.
    virtual std::optional<Ink> endInk() = 0;
    virtual void clear() = 0;
};

// The computer executor's stop switch: while set, the agent's computer actions are refused.
class ComputerStop
{
public:
    virtual ~ComputerStop() = default;
    virtual void setStopped(bool stopped) = 0;
};

// Delivers dictated text into the focused application.
class DictationOutput
{
public:
    virtual ~DictationOutput() = default;
    // A new dictation types from scratch.
    virtual void resetTyped() = 0;
    // Makes the typed text equal this text, correcting what was typed before.
    virtual void show(const QString &text) = 0;
    // Without typing rights: puts the text on the clipboard and pastes it; false when it stays on
    // the clipboard only.
    virtual bool insert(const QString &text) = 0;
    // The user stopped: the text not typed yet is dropped, and nothing more is typed until the next
    // dictation resets.
    virtual void stopTyping() = 0;
    // Whether typed text is still going out.
    [[nodiscard]] virtual bool isTyping() const = 0;
};

// The start and stop sounds, "Tink" and "Pop".
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    // Restarts the sound from its beginning when it is still playing.
    virtual void play(const QString &name) = 0;
};
