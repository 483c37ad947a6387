#pragma once

#include "platform/Keys.h"

#include <array>

namespace platform::x11 {

// Xlib's KeySym, without Xlib's macros in every file that reads the table.
using Keysym = unsigned long;

// The keysyms of the table's key with this macOS code, looked up by name once; 0 (NoSymbol) where the key has
// fewer or the table lacks the code.
[[nodiscard]] std::array<Keysym, 2> keysymsOf(quint16 code);

} // namespace platform::x11
