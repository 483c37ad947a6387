/*
 * Implements DictationOutput by handing live text to a LiveTyper and pasted text to a
 * TextInserter; both share one TextInput.
 */
#include "LiveDictation.h"

#include "platform/TextInput.h"

LiveDictation::LiveDictation(std::shared_ptr<platform::TextInput> input, QClipboard &clipboard)
    : m_input(std::move(input))
    , m_typer(*m_input)
    , m_inserter(*m_input, clipboard)
{
}

LiveDictation::~LiveDictation() = default;

bool LiveDictation::isTyping() const
{
    return m_input->isBusy();
}
