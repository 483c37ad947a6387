/*
 * Keeps the focused application's text in step with a growing dictation. It remembers what was
 * typed as grapheme clusters, and on each show it erases only the tail that differs and types the
 * new tail.
 */
#include "LiveTyper.h"

#include "base/TextPieces.h"
#include "platform/TextInput.h"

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
    QStringList wanted = TextPieces::graphemes(text);
    qsizetype common = 0;
    const qsizetype shorter = std::min(m_typed.size(), wanted.size());
    // Length of the shared prefix: typed H,e,l,o and wanted H,e,l,l,o share 3 clusters, so one
    // Backspace removes the o and then lo is typed.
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
        for (const QString &piece : TextPieces::pieces(tail))
            m_input.typeText(piece);
    }
    m_typed = std::move(wanted);
}
