#include "LiveTyper.h"

#include "platform/TextInput.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <utility>

LiveTyper::LiveTyper(platform::TextInput &input, Backspace backspace)
    : m_input(input)
    , m_backspace(backspace)
{
}

void LiveTyper::reset()
{
    m_typed.clear();
    m_stopped = false;
}

void LiveTyper::stop()
{
    m_stopped = true;
    m_input.cancel();
}

void LiveTyper::show(const QString &text)
{
    if (m_stopped || !m_input.isAvailable())
        return;
    QStringList wanted = graphemes(text);
    qsizetype common = 0;
    const qsizetype shorter = std::min(m_typed.size(), wanted.size());
    while (common < shorter && m_typed.at(common) == wanted.at(common))
        ++common;

    int backspaces = 0;
    for (qsizetype i = common; i < m_typed.size(); ++i)
        backspaces += m_backspace == Backspace::perCluster ? 1 : int(m_typed.at(i).toUcs4().size());
    if (backspaces > 0)
        m_input.pressBackspace(backspaces);
    if (wanted.size() > common) {
        QString tail;
        for (qsizetype i = common; i < wanted.size(); ++i)
            tail += wanted.at(i);
        for (const QString &piece : pieces(tail))
            m_input.typeText(piece);
    }
    m_typed = std::move(wanted);
}

QStringList LiveTyper::graphemes(const QString &text)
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

QStringList LiveTyper::pieces(const QString &text, int maxUnits)
{
    maxUnits = std::max(maxUnits, 2); // room for one surrogate pair
    QStringList result;
    QString piece;
    const auto flush = [&] {
        if (!piece.isEmpty())
            result.append(std::exchange(piece, {}));
    };
    for (const QString &cluster : graphemes(text)) {
        if (piece.size() + cluster.size() > maxUnits)
            flush();
        if (cluster.size() <= maxUnits) {
            piece += cluster;
            continue;
        }
        // A cluster longer than a piece (long emoji sequences, stacked marks): split between code points.
        for (qsizetype i = 0; i < cluster.size();) {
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
