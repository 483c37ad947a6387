#pragma once

#include "ConversationPorts.h"
#include "agent/VoiceClient.h"
#include "app/PelloTypes.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

class PelloSettings;
class PelloState;
namespace platform {
class PermissionService;
}

// The user's side of a spoken turn, a dictation and a typed question: phases, sounds, ink, the
// history, and failures shown as a notice that clears itself.
class Conversation : public QObject
{
    Q_OBJECT
public:
    struct Timing
    {
        std::chrono::milliseconds failureReset{4000};
        std::chrono::milliseconds limitFailureReset{7000};
    };

    // Loads the history through the chat archive at `historyPath`.
    Conversation(PelloState &state, PelloSettings &settings, std::unique_ptr<VoiceClient> voice,
                 platform::PermissionService &permissions, SoundPlayer &sounds, DictationOutput &dictation,
                 QString historyPath, Timing timing, QObject *parent = nullptr);
    ~Conversation() override;

    void setOverlay(InkOverlay *overlay) { m_overlay = overlay; }
    void setComputer(ComputerStop *computer) { m_computer = computer; }

    void begin();
    void end();
    void beginDictation();
    void endDictation();
    void abort();
    void stop();
    void ask(const QString &text);
    void save();
    void requestPermissions();

    [[nodiscard]] VoiceClient &voice() { return *m_voice; }
    // Dictated text is still being typed (after the keys were let go, a long text takes a while).
    [[nodiscard]] bool isTyping() const { return m_dictation.isTyping(); }

    // The German text of a dictation that could only be put on the clipboard.
    static QString copiedOnlyText();

Q_SIGNALS:
    // Emitted when a background task of this controller has finished (tests wait on it).
    void taskFinished();

private:
    void fail(const std::exception_ptr &error);
    // A new turn, dictation or question: the earlier failure's reset and notice make way.
    void clearFailure();
    void sound(const QString &name);
    // Starts a turn or a dictation on the agent; a failure shows as a notice.
    QCoro::Task<> runStart(QCoro::Task<> (VoiceClient::*start)());
    QCoro::Task<> runTurnEnd(QCoro::Task<> turnStart, std::optional<Ink> ink);
    QCoro::Task<> runDictationEnd(QCoro::Task<> dictationStart);
    // Awaits a turn's delivery to the agent; a failure shows as a notice; the history is saved either way.
    QCoro::Task<> deliverAndSave(QCoro::Task<> delivery);
    QCoro::Task<> runCancel();
    QCoro::Task<> runStopSpeaking();
    [[nodiscard]] bool trustedForTyping() const;
    // The agent is done: answers that streamed in after their turn was saved are written too.
    void saveLateAnswers();

    PelloState &m_state;
    PelloSettings &m_settings;
    std::unique_ptr<VoiceClient> m_voice;
    platform::PermissionService &m_permissions;
    SoundPlayer &m_sounds;
    DictationOutput &m_dictation;
    QString m_historyPath;
    // The history as last written, to tell answers that arrived after their turn was saved.
    QList<ChatTurn> m_savedHistory;
    Timing m_timing;
    InkOverlay *m_overlay = nullptr;
    ComputerStop *m_computer = nullptr;
    std::optional<QCoro::Task<>> m_turnTask;
    std::optional<QCoro::Task<>> m_dictationTask;
    QTimer m_failureTimer;
    // The notice the last failure put up, while it is meant to show.
    std::optional<PelloNotice> m_failureNotice;
    bool m_askedForAccessibility = false;
    bool m_dictationFinishing = false;
};
