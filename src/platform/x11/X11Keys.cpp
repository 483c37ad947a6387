/*
 * Turns each key's keysym names into Xlib keysyms with XStringToKeysym, all at once on the first
 * lookup, then answers lookups by macOS code by searching the table; the resolved array shares the
 * table's indexes.
 */
#include "X11Keys.h"

#include <X11/Xlib.h>

#include <cstddef>
#include <iterator>
#include <type_traits>

namespace platform::x11 {
namespace {

static_assert(std::is_same_v<Keysym, KeySym>);

using Resolved = std::array<std::array<Keysym, 2>, std::size(keyTable)>;

const Resolved &resolved()
{
    static const Resolved table = [] {
        Resolved result{};
        for (std::size_t i = 0; i < std::size(keyTable); ++i) {
            for (std::size_t j = 0; j < 2; ++j) {
                const char *name = keyTable[i].keysyms[j];
                // A null name resolves to NoSymbol without asking Xlib.
                result[i][j] = name ? XStringToKeysym(name) : NoSymbol;
            }
        }
        return result;
    }();
    return table;
}

} // namespace

std::array<Keysym, 2> keysymsOf(quint16 code)
{
    for (std::size_t i = 0; i < std::size(keyTable); ++i) {
        if (keyTable[i].code == code)
            return resolved()[i];
    }
    return {NoSymbol, NoSymbol};
}

} // namespace platform::x11
