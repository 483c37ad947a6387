#pragma once

#include <QString>
#include <QStringList>

// Text cut for synthetic typing: by user-perceived characters (grapheme clusters), so an emoji with a skin tone
// or a letter with a combining mark is never split between two pieces when it fits into one.
namespace TextPieces {

// Synthetic text goes out in pieces of at most this many UTF-16 units.
inline constexpr int maxUnits = 20;

// The grapheme clusters of the text, in order.
[[nodiscard]] QStringList graphemes(const QString &text);
// Pieces of at most `maxUnits` UTF-16 units, cut between grapheme clusters; a cluster longer than that is cut
// between code points, never inside a surrogate pair.
[[nodiscard]] QStringList pieces(const QString &text, int maxUnits = TextPieces::maxUnits);

} // namespace TextPieces
