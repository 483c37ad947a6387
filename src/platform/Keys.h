#pragma once

#include <QStringView>
#include <QtGlobal>

#include <array>
#include <optional>

namespace platform {

// macOS virtual key codes: the portable code names keys by these on every platform.
namespace keycode {
inline constexpr quint16 escape = 53;
inline constexpr quint16 rightCommand = 54;
inline constexpr quint16 command = 55;
inline constexpr quint16 shift = 56;
inline constexpr quint16 capsLock = 57;
inline constexpr quint16 option = 58;
inline constexpr quint16 control = 59;
inline constexpr quint16 rightShift = 60;
inline constexpr quint16 rightOption = 61;
inline constexpr quint16 rightControl = 62;
inline constexpr quint16 function = 63;
} // namespace keycode

// Modifier bits, the standard event-flag masks.
namespace modifier {
inline constexpr quint64 shift = 0x20000;
inline constexpr quint64 control = 0x40000;
inline constexpr quint64 option = 0x80000;
inline constexpr quint64 command = 0x100000;
inline constexpr quint64 function = 0x800000;
} // namespace modifier

// One key Pello reads or presses: its macOS code, the modifier bit it sets, the names the agent presses it by
// ("return", "f5", "a") and the X keysym names of its symbols (XStringToKeysym). Keys match by symbol, not by
// position, so "z" is the key that types z on any layout. Function (63) has no X keysym: laptops handle Fn in
// firmware. The right Option key is AltGr on many layouts. These are physical keys as the user holds them; the
// agent's chords map their modifier names on their own (Command holds Control on X11).
struct Key
{
    quint16 code = 0;
    quint64 flag = 0;
    // The agent never names the modifier keys: its chords name modifiers as flags.
    std::array<QStringView, 2> names{};
    std::array<const char *, 2> keysyms{};
};

// Letters, digits and punctuation are those of the ANSI layout; Delete (51) is Backspace, forward delete (117)
// is X's Delete.
inline constexpr Key keyTable[] = {
    {keycode::escape, 0, {u"escape", u"esc"}, {"Escape"}},
    {keycode::control, modifier::control, {}, {"Control_L"}},
    {keycode::rightControl, modifier::control, {}, {"Control_R"}},
    {keycode::option, modifier::option, {}, {"Alt_L"}},
    {keycode::rightOption, modifier::option, {}, {"Alt_R", "ISO_Level3_Shift"}},
    {keycode::command, modifier::command, {}, {"Super_L"}},
    {keycode::rightCommand, modifier::command, {}, {"Super_R"}},
    {keycode::shift, modifier::shift, {}, {"Shift_L"}},
    {keycode::rightShift, modifier::shift, {}, {"Shift_R"}},
    {keycode::capsLock, 0, {}, {"Caps_Lock"}},
    {36, 0, {u"return", u"enter"}, {"Return"}},
    {48, 0, {u"tab"}, {"Tab"}},
    {49, 0, {u"space"}, {"space"}},
    {51, 0, {u"delete", u"backspace"}, {"BackSpace"}},
    {117, 0, {u"forwarddelete"}, {"Delete"}},
    {123, 0, {u"left"}, {"Left"}},
    {124, 0, {u"right"}, {"Right"}},
    {125, 0, {u"down"}, {"Down"}},
    {126, 0, {u"up"}, {"Up"}},
    {115, 0, {u"home"}, {"Home"}},
    {119, 0, {u"end"}, {"End"}},
    {116, 0, {u"pageup"}, {"Prior"}},
    {121, 0, {u"pagedown"}, {"Next"}},
    {122, 0, {u"f1"}, {"F1"}},
    {120, 0, {u"f2"}, {"F2"}},
    {99, 0, {u"f3"}, {"F3"}},
    {118, 0, {u"f4"}, {"F4"}},
    {96, 0, {u"f5"}, {"F5"}},
    {97, 0, {u"f6"}, {"F6"}},
    {98, 0, {u"f7"}, {"F7"}},
    {100, 0, {u"f8"}, {"F8"}},
    {101, 0, {u"f9"}, {"F9"}},
    {109, 0, {u"f10"}, {"F10"}},
    {103, 0, {u"f11"}, {"F11"}},
    {111, 0, {u"f12"}, {"F12"}},
    {0, 0, {u"a"}, {"a"}},
    {11, 0, {u"b"}, {"b"}},
    {8, 0, {u"c"}, {"c"}},
    {2, 0, {u"d"}, {"d"}},
    {14, 0, {u"e"}, {"e"}},
    {3, 0, {u"f"}, {"f"}},
    {5, 0, {u"g"}, {"g"}},
    {4, 0, {u"h"}, {"h"}},
    {34, 0, {u"i"}, {"i"}},
    {38, 0, {u"j"}, {"j"}},
    {40, 0, {u"k"}, {"k"}},
    {37, 0, {u"l"}, {"l"}},
    {46, 0, {u"m"}, {"m"}},
    {45, 0, {u"n"}, {"n"}},
    {31, 0, {u"o"}, {"o"}},
    {35, 0, {u"p"}, {"p"}},
    {12, 0, {u"q"}, {"q"}},
    {15, 0, {u"r"}, {"r"}},
    {1, 0, {u"s"}, {"s"}},
    {17, 0, {u"t"}, {"t"}},
    {32, 0, {u"u"}, {"u"}},
    {9, 0, {u"v"}, {"v"}},
    {13, 0, {u"w"}, {"w"}},
    {7, 0, {u"x"}, {"x"}},
    {16, 0, {u"y"}, {"y"}},
    {6, 0, {u"z"}, {"z"}},
    {29, 0, {u"0"}, {"0"}},
    {18, 0, {u"1"}, {"1"}},
    {19, 0, {u"2"}, {"2"}},
    {20, 0, {u"3"}, {"3"}},
    {21, 0, {u"4"}, {"4"}},
    {23, 0, {u"5"}, {"5"}},
    {22, 0, {u"6"}, {"6"}},
    {26, 0, {u"7"}, {"7"}},
    {28, 0, {u"8"}, {"8"}},
    {25, 0, {u"9"}, {"9"}},
    {27, 0, {u"-"}, {"minus"}},
    {24, 0, {u"="}, {"equal"}},
    {43, 0, {u","}, {"comma"}},
    {47, 0, {u"."}, {"period"}},
    {44, 0, {u"/"}, {"slash"}},
    {41, 0, {u";"}, {"semicolon"}},
    {39, 0, {u"'"}, {"apostrophe"}},
    {33, 0, {u"["}, {"bracketleft"}},
    {30, 0, {u"]"}, {"bracketright"}},
    {50, 0, {u"`"}, {"grave"}},
    {42, 0, {u"\\"}, {"backslash"}},
};

// The code of a key the agent names; none for a name the table lacks.
[[nodiscard]] std::optional<quint16> keyCodeNamed(QStringView name);
// How many names the agent has for keys.
[[nodiscard]] int keyNameCount();

} // namespace platform
