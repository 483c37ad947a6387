#pragma once

#include "platform/KeyState.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace platform::x11 {

// The macOS keys the portable code names, by the keysyms X puts on the same keys: the modifiers the
// push-to-talk detector watches and the keys the agent presses. Keys match by symbol, not by position,
// so "z" is the key that types z on any layout. Function (63) has no X keysym: laptops handle Fn in
// firmware. The right Option key is AltGr on many layouts. These are physical keys as the user holds them;
// the agent's chords map their modifier names on their own (X11SyntheticInput: Command holds Control).
struct KeyMapping
{
    quint16 code;
    quint64 flag;
    KeySym keysyms[2];
};

inline constexpr KeyMapping keyTable[] = {
    {keycode::escape, 0, {XK_Escape, NoSymbol}},
    {keycode::control, modifier::control, {XK_Control_L, NoSymbol}},
    {keycode::rightControl, modifier::control, {XK_Control_R, NoSymbol}},
    {keycode::option, modifier::option, {XK_Alt_L, NoSymbol}},
    {keycode::rightOption, modifier::option, {XK_Alt_R, XK_ISO_Level3_Shift}},
    {keycode::command, modifier::command, {XK_Super_L, NoSymbol}},
    {keycode::rightCommand, modifier::command, {XK_Super_R, NoSymbol}},
    {keycode::shift, modifier::shift, {XK_Shift_L, NoSymbol}},
    {keycode::rightShift, modifier::shift, {XK_Shift_R, NoSymbol}},
    {keycode::capsLock, 0, {XK_Caps_Lock, NoSymbol}},
    // Editing and navigation; Delete (51) is Backspace, forward delete (117) is X's Delete.
    {36, 0, {XK_Return, NoSymbol}},
    {48, 0, {XK_Tab, NoSymbol}},
    {49, 0, {XK_space, NoSymbol}},
    {51, 0, {XK_BackSpace, NoSymbol}},
    {117, 0, {XK_Delete, NoSymbol}},
    {123, 0, {XK_Left, NoSymbol}},
    {124, 0, {XK_Right, NoSymbol}},
    {125, 0, {XK_Down, NoSymbol}},
    {126, 0, {XK_Up, NoSymbol}},
    {115, 0, {XK_Home, NoSymbol}},
    {119, 0, {XK_End, NoSymbol}},
    {116, 0, {XK_Prior, NoSymbol}},
    {121, 0, {XK_Next, NoSymbol}},
    {122, 0, {XK_F1, NoSymbol}},
    {120, 0, {XK_F2, NoSymbol}},
    {99, 0, {XK_F3, NoSymbol}},
    {118, 0, {XK_F4, NoSymbol}},
    {96, 0, {XK_F5, NoSymbol}},
    {97, 0, {XK_F6, NoSymbol}},
    {98, 0, {XK_F7, NoSymbol}},
    {100, 0, {XK_F8, NoSymbol}},
    {101, 0, {XK_F9, NoSymbol}},
    {109, 0, {XK_F10, NoSymbol}},
    {103, 0, {XK_F11, NoSymbol}},
    {111, 0, {XK_F12, NoSymbol}},
    // Letters, digits and punctuation of the ANSI layout.
    {0, 0, {XK_a, NoSymbol}},
    {11, 0, {XK_b, NoSymbol}},
    {8, 0, {XK_c, NoSymbol}},
    {2, 0, {XK_d, NoSymbol}},
    {14, 0, {XK_e, NoSymbol}},
    {3, 0, {XK_f, NoSymbol}},
    {5, 0, {XK_g, NoSymbol}},
    {4, 0, {XK_h, NoSymbol}},
    {34, 0, {XK_i, NoSymbol}},
    {38, 0, {XK_j, NoSymbol}},
    {40, 0, {XK_k, NoSymbol}},
    {37, 0, {XK_l, NoSymbol}},
    {46, 0, {XK_m, NoSymbol}},
    {45, 0, {XK_n, NoSymbol}},
    {31, 0, {XK_o, NoSymbol}},
    {35, 0, {XK_p, NoSymbol}},
    {12, 0, {XK_q, NoSymbol}},
    {15, 0, {XK_r, NoSymbol}},
    {1, 0, {XK_s, NoSymbol}},
    {17, 0, {XK_t, NoSymbol}},
    {32, 0, {XK_u, NoSymbol}},
    {9, 0, {XK_v, NoSymbol}},
    {13, 0, {XK_w, NoSymbol}},
    {7, 0, {XK_x, NoSymbol}},
    {16, 0, {XK_y, NoSymbol}},
    {6, 0, {XK_z, NoSymbol}},
    {29, 0, {XK_0, NoSymbol}},
    {18, 0, {XK_1, NoSymbol}},
    {19, 0, {XK_2, NoSymbol}},
    {20, 0, {XK_3, NoSymbol}},
    {21, 0, {XK_4, NoSymbol}},
    {23, 0, {XK_5, NoSymbol}},
    {22, 0, {XK_6, NoSymbol}},
    {26, 0, {XK_7, NoSymbol}},
    {28, 0, {XK_8, NoSymbol}},
    {25, 0, {XK_9, NoSymbol}},
    {27, 0, {XK_minus, NoSymbol}},
    {24, 0, {XK_equal, NoSymbol}},
    {43, 0, {XK_comma, NoSymbol}},
    {47, 0, {XK_period, NoSymbol}},
    {44, 0, {XK_slash, NoSymbol}},
    {41, 0, {XK_semicolon, NoSymbol}},
    {39, 0, {XK_apostrophe, NoSymbol}},
    {33, 0, {XK_bracketleft, NoSymbol}},
    {30, 0, {XK_bracketright, NoSymbol}},
    {50, 0, {XK_grave, NoSymbol}},
    {42, 0, {XK_backslash, NoSymbol}},
};

// The first keysym of a macOS code; NoSymbol for codes the table lacks.
constexpr KeySym keysymOf(quint16 code)
{
    for (const KeyMapping &key : keyTable) {
        if (key.code == code)
            return key.keysyms[0];
    }
    return NoSymbol;
}

} // namespace platform::x11
