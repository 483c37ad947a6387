#pragma once

#include "platform/KeyState.h"
#include "platform/SyntheticInput.h"
#include "platform/TextInput.h"

#include <memory>

namespace platform {

// The key state and the two synthetic inputs, built to know of each other: typing lets go of the user's
// held modifiers for a moment around its keys, and the key state must still read them as held, or a
// push-to-talk sample taken in that moment would end the dictation being typed.
struct InputDevices
{
    std::unique_ptr<KeyState> keys;
    std::unique_ptr<TextInput> text;
    std::unique_ptr<SyntheticInput> synthetic;
};

[[nodiscard]] InputDevices createInputDevices();

} // namespace platform
