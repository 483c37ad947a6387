/*
 * Splits text into grapheme clusters with Qt's boundary finder, then packs the clusters greedily
 * into pieces of bounded UTF-16 length, cutting between code points only for a cluster that alone
 * exceeds the limit.
 */
#include "TextPieces.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <utility>

namespace TextPieces {

QStringList graphemes(const QString &text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (end > start)
            result.append(text.mid(start, end - start));
        start = end;
    }
    return result;
}

QStringList pieces(const QString &text, int maxUnits)
{
    maxUnits = std::max(maxUnits, 2); // room for one surrogate pair
    QStringList result;
    QString piece;
    const auto flush = [&] {
        if (!piece.isEmpty())
            result.append(std::exchange(piece, {}));
    };
    for (const QString &cluster : graphemes(text)) {
        // Greedy packing: with maxUnits 20, a piece of 15 units followed by an 8-unit cluster is
        // flushed first, so the cluster starts a new piece.
        if (piece.size() + cluster.size() > maxUnits)
            flush();
        if (cluster.size() <= maxUnits) {
            piece += cluster;
            continue;
        }
        // A cluster longer than a piece (long emoji sequences, stacked marks): split between code points.
        for (qsizetype i = 0; i < cluster.size();) {
            // A high surrogate at the cluster's end has no partner and is taken alone as width 1.
            const qsizetype width = cluster.at(i).isHighSurrogate() && i + 1 < cluster.size() ? 2 : 1;
            if (piece.size() + width > maxUnits)
                flush();
            piece += cluster.mid(i, width);
            i += width;
        }
    }
    flush();
    return result;
}

} // namespace TextPieces
