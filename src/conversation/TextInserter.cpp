/*
 * Pastes text by putting it on the clipboard and sending Ctrl+V through the shared TextInput.
 * After restoreDelay it puts back the clipboard's earlier text, unless the user copied something
 * new in the meantime. The scheduler can be passed in; the default one uses a timer tied to the
 * inserter.
 */
#include "TextInserter.h"

#include "platform/TextInput.h"

#include <QClipboard>
#include <QMimeData>
#include <QTimer>

TextInserter::TextInserter(platform::TextInput &input, QClipboard &clipboard, Scheduler schedule)
    : m_input(input)
    , m_clipboard(clipboard)
    , m_schedule(std::move(schedule))
{
    if (!m_schedule) {
        // Using m_timerContext as the context object drops a pending restore when the inserter is
        // destroyed.
        m_schedule = [context = &m_timerContext](std::chrono::milliseconds delay, std::function<void()> run) {
            QTimer::singleShot(delay, context, std::move(run));
        };
    }
}

TextInserter::Result TextInserter::insert(const QString &text)
{
    const QMimeData *current = m_clipboard.mimeData();
    // Only text is remembered; other clipboard contents are not put back.
    const bool hadPrevious = current && current->hasText();
    const QString previous = hadPrevious ? current->text() : QString();

    m_clipboard.clear();
    m_clipboard.setText(text);
    // Without synthetic input the text stays on the clipboard and no restore is scheduled.
    if (!m_input.isAvailable())
        return Result::clipboardOnly;

    m_input.pressChord(Qt::ControlModifier, U'v');
    // The default timer belongs to the inserter, so `this` is alive whenever the restore runs.
    m_schedule(restoreDelay, [this, text, previous, hadPrevious] { restore(text, previous, hadPrevious); });
    return Result::pasted;
}

void TextInserter::restore(const QString &inserted, const QString &previous, bool hadPrevious)
{
    // Something copied meanwhile is the user's and stays.
    if (m_clipboard.text() != inserted)
        return;
    m_clipboard.clear();
    if (hadPrevious)
        m_clipboard.setText(previous);
}
