#pragma once

#include "ConversationPorts.h"
#include "LiveTyper.h"
#include "TextInserter.h"

#include <memory>

namespace platform {
class TextInput;
}

// Dictated text into the focused application: typed live, or pasted from the clipboard.
class LiveDictation : public DictationOutput
{
public:
    // `input` may be shared with other synthetic typing (the agent's "type").
    LiveDictation(std::shared_ptr<platform::TextInput> input, QClipboard &clipboard);
    ~LiveDictation() override;

    void resetTyped() override { m_typer.reset(); }
    void show(const QString &text) override { m_typer.show(text); }
    bool insert(const QString &text) override { return m_inserter.insert(text) == TextInserter::Result::pasted; }
    void stopTyping() override { m_typer.stop(); }
    [[nodiscard]] bool isTyping() const override;

private:
    std::shared_ptr<platform::TextInput> m_input;
    LiveTyper m_typer;
    TextInserter m_inserter;
};
