#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

class QClipboard;

namespace platform {
class TextInput;
}

// The fallback when text cannot be typed: puts it on the clipboard and, where synthetic input works,
// pastes it with Ctrl+V and puts the user's earlier clipboard text back shortly afterwards.
class TextInserter
{
public:
    enum class Result {
        pasted, // pasted into the focused application
        clipboardOnly, // only put on the clipboard
    };

    static constexpr std::chrono::milliseconds restoreDelay{800};
    // Runs the callback once after the delay on the main thread.
    using Scheduler = std::function<void(std::chrono::milliseconds, std::function<void()>)>;

    // `schedule` empty: a Qt timer. Pending restores are dropped with the inserter.
    TextInserter(platform::TextInput &input, QClipboard &clipboard, Scheduler schedule = {});

    Result insert(const QString &text);

private:
    void restore(const QString &inserted, const QString &previous, bool hadPrevious);

    platform::TextInput &m_input;
    QClipboard &m_clipboard;
    Scheduler m_schedule;
    QObject m_timerContext;
};
