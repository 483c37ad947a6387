#pragma once

#include "platform/KeyState.h"
#include "platform/SyntheticInput.h"
#include "platform/TextInput.h"

#include <memory>

namespace platform {

// The key state and the two synthetic inputs, built to know of each other: typing lets go of the user's
// held modifiers for a moment around its keys, and the key state must still read them as held, or a
// push-to-talk sample taken in that moment would end the dictation being typed. The synthetic input types
// its text through `text`, so a dictation and the agent's typing lend the keyboard's spare keycodes from
// one table and queue their keys on one line.
struct InputDevices
{
    std::unique_ptr<KeyState> keys;
    std::shared_ptr<TextInput> text;
    std::unique_ptr<SyntheticInput> synthetic;
};

[[nodiscard]] InputDevices createInputDevices();

} // namespace platform
