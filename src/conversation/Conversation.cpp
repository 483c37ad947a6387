/*
 * Drives the user's side of each interaction against the VoiceClient and mirrors it in the shared
 * state's phase, level, transcript and notice. begin and beginDictation keep their start task, and
 * the matching end coroutine awaits it, so the agent never sees an end before its start; abort,
 * stop and ask take their own routes. Every coroutine holds a QPointer to the object and touches
 * members only after checking it, because the object may be destroyed while the coroutine is
 * suspended. Failures become a notice that one timer clears. The history is loaded at
 * construction, saved after each delivery, and saved again when late answers arrive.
 */
#include "Conversation.h"

#include "ChatArchive.h"
#include "agent/PelloError.h"
#include "app/PelloSettings.h"
#include "app/PelloState.h"
#include "base/Logging.h"
#include "platform/PermissionService.h"

using namespace Qt::StringLiterals;
using Phase = PelloPhase::Kind;

namespace {
// Completes at once; end and endDictation await it when no start task is pending.
QCoro::Task<> finished()
{
    co_return;
}
} // namespace

Conversation::Conversation(PelloState &state, PelloSettings &settings, std::unique_ptr<VoiceClient> voice,
                           platform::PermissionService &permissions, SoundPlayer &sounds, DictationOutput &dictation,
                           QString historyPath, Timing timing, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_settings(settings)
    , m_voice(std::move(voice))
    , m_permissions(permissions)
    , m_sounds(sounds)
    , m_dictation(dictation)
    , m_historyPath(std::move(historyPath))
    , m_timing(timing)
{
    m_failureTimer.setSingleShot(true);
    // Only a phase that is still Failed returns to Idle, so a turn begun before the timeout keeps
    // its phase.
    connect(&m_failureTimer, &QTimer::timeout, this, [this] {
        m_failureNotice.reset();
        m_state.setNotice(std::nullopt);
        if (m_state.phase().kind() == Phase::Failed)
            m_state.setPhase(Phase::Idle);
    });
    connect(&m_state, &PelloState::phaseChanged, this, [this] {
        qCDebug(lcConversation).noquote() << "phase" << m_state.phase().description();
        // Idle means the agent is done, so late answers are checked here and again on each history
        // change.
        if (m_state.phase().kind() == Phase::Idle)
            saveLateAnswers();
    });
    // The reply's last words and the agent's idle state travel separately and may arrive in either order.
    connect(&m_state, &PelloState::historyChanged, this, [this] {
        if (m_state.phase().kind() == Phase::Idle)
            saveLateAnswers();
    });
    // m_savedHistory starts equal to what was loaded, so saveLateAnswers sees no difference until
    // the history changes.
    m_state.setHistory(ChatArchive::load(m_settings.keepHistory(), m_historyPath));
    m_savedHistory = m_state.history();
    if (!m_permissions.isGranted(Permission::Screen))
        m_permissions.request(Permission::Screen);
}

Conversation::~Conversation() = default;

QString Conversation::copiedOnlyText()
{
    return tr("Text liegt in der Zwischenablage. Erlaube Pello unter Bedienungshilfen, dann tippt er ihn selbst ein.");
}

void Conversation::sound(const QString &name)
{
    if (m_settings.playSounds())
        m_sounds.play(name);
}

bool Conversation::trustedForTyping() const
{
    return m_permissions.isGranted(Permission::Accessibility);
}

void Conversation::clearFailure()
{
    // Stopping the timer first keeps the old timeout from resetting a newer phase.
    m_failureTimer.stop();
    // Only the notice of that failure: one the agent put up meanwhile keeps its own time.
    if (m_failureNotice && m_state.notice() == m_failureNotice)
        m_state.setNotice(std::nullopt);
    m_failureNotice.reset();
}

// ---- spoken turn -------------------------------------------------------------------------------

void Conversation::begin()
{
    clearFailure();
    m_state.setTranscript(QString());
    m_state.setLevel(0);
    m_state.setPhase(Phase::Listening);
    // Clears a stop left by stop(), so the agent may act on this turn.
    if (m_computer)
        m_computer->setStopped(false);
    if (m_overlay)
        m_overlay->beginInk();
    sound(u"Tink"_s);
    // Kept so that end can hand it to runTurnEnd, which awaits it before sending the end of the
    // turn.
    m_turnTask = runStart(&VoiceClient::startTurn);
}

QCoro::Task<> Conversation::runStart(QCoro::Task<> (VoiceClient::*start)())
{
    QPointer<Conversation> self(this);
    try {
        co_await (m_voice.get()->*start)();
    } catch (...) {
        // The QPointer check comes first: after the object is destroyed during the await, fail
        // would touch freed state.
        if (self)
            fail(std::current_exception());
    }
    if (self)
        Q_EMIT taskFinished();
}

void Conversation::end()
{
    // Ignores a second release, or an end after abort or stop, since those already left Listening.
    if (m_state.phase().kind() != Phase::Listening)
        return;
    sound(u"Pop"_s);
    m_state.setLevel(0);
    m_state.setPhase(Phase::Thinking);
    std::optional<Ink> ink = m_overlay ? m_overlay->endInk() : std::nullopt;
    const QString transcript = m_state.transcript();
    // An empty transcript is recorded as an ellipsis so the record is never blank. true marks the
    // turn as spoken, unlike in ask.
    m_voice->beginTurnRecord(transcript.isEmpty() ? u"…"_s : transcript, true);
    QCoro::Task<> start = m_turnTask ? std::move(*m_turnTask) : finished();
    m_turnTask.reset();
    runTurnEnd(std::move(start), std::move(ink));
}

QCoro::Task<> Conversation::runTurnEnd(QCoro::Task<> turnStart, std::optional<Ink> ink)
{
    QPointer<Conversation> self(this);
    // The end of a turn never reaches the agent before its start.
    co_await turnStart;
    if (!self)
        co_return;
    if (m_state.phase().kind() == Phase::Idle) {
        // Aborted or stopped meanwhile. An abort has switched the microphone off; after a stop the start may
        // just have switched it on, and nothing else would switch it off.
        if (m_state.micLive()) {
            co_await m_voice->microphoneOff();
            if (!self)
                co_return;
        }
        Q_EMIT taskFinished();
        co_return;
    }
    // The ink travels with the end; deliverAndSave saves the history whether or not the delivery
    // throws.
    co_await deliverAndSave(m_voice->endTurn(ink));
}

// ---- dictation ---------------------------------------------------------------------------------

void Conversation::beginDictation()
{
    clearFailure();
    m_state.setTranscript(QString());
    m_state.setLevel(0);
    m_state.setPhase(Phase::Dictating);
    sound(u"Tink"_s);
    m_dictation.resetTyped();
    // Asked at most once per Conversation, however often dictation starts without the right.
    if (!trustedForTyping() && !m_askedForAccessibility) {
        m_askedForAccessibility = true;
        m_permissions.request(Permission::Accessibility);
    }
    QPointer<Conversation> self(this);
    m_voice->onDictationText = [self](const QString &text) {
        if (!self)
            return;
        // Live text is shown while dictating and, after the keys are let go, until runDictationEnd
        // clears the finishing flag.
        if (self->m_state.phase().kind() == Phase::Dictating || self->m_dictationFinishing)
            self->m_dictation.show(text);
    };
    m_dictationTask = runStart(&VoiceClient::startDictation);
}

void Conversation::endDictation()
{
    if (m_state.phase().kind() != Phase::Dictating)
        return;
    m_state.setPhase(Phase::Idle);
    m_state.setLevel(0);
    // Live text still arriving is typed until the final text is in.
    m_dictationFinishing = true;
    QCoro::Task<> start = m_dictationTask ? std::move(*m_dictationTask) : finished();
    m_dictationTask.reset();
    runDictationEnd(std::move(start));
}

QCoro::Task<> Conversation::runDictationEnd(QCoro::Task<> dictationStart)
{
    QPointer<Conversation> self(this);
    co_await dictationStart;
    if (!self)
        co_return;
    try {
        const QString text = co_await m_voice->endDictation();
        if (!self)
            co_return;
        m_state.setTranscript(QString());
        // With typing rights, the final text goes through show, which corrects what was typed
        // live. Without them it is pasted instead, and a paste that fails leaves the text on the
        // clipboard with a notice saying so.
        if (!text.isEmpty()) {
            if (trustedForTyping())
                m_dictation.show(text);
            else if (!m_dictation.insert(text))
                fail(std::make_exception_ptr(UserFacingError(copiedOnlyText())));
        }
    } catch (...) {
        if (!self)
            co_return;
        fail(std::current_exception());
    }
    // Reached after success and after a caught failure, so later live text is ignored either way.
    m_dictationFinishing = false;
    Q_EMIT taskFinished();
}

// ---- abort, stop, typed question ---------------------------------------------------------------

void Conversation::abort()
{
    const Phase phase = m_state.phase().kind();
    if (phase == Phase::Dictating) {
        // Swaps in a callback that does nothing, so dictation text arriving late is not typed
        // after an abort.
        m_voice->onDictationText = [](const QString &) {};
    } else if (phase == Phase::Listening) {
        if (m_overlay)
            m_overlay->endInk();
    } else {
        // Any other phase is left alone: abort only cancels a turn or a dictation that is still
        // being recorded.
        return;
    }
    m_state.setPhase(Phase::Idle);
    m_state.setLevel(0);
    m_state.setTranscript(QString());
    runCancel();
}

QCoro::Task<> Conversation::runCancel()
{
    QPointer<Conversation> self(this);
    co_await m_voice->cancelTurn();
    if (self)
        Q_EMIT taskFinished();
}

void Conversation::stop()
{
    // Unlike abort, stop acts in any phase and sets the computer's stop switch, which begin and
    // ask clear again.
    m_state.setPhase(Phase::Idle);
    m_state.setLevel(0);
    m_state.setPointer(std::nullopt);
    m_state.setActing(false);
    if (m_computer)
        m_computer->setStopped(true);
    m_dictation.stopTyping();
    if (m_overlay)
        m_overlay->clear();
    runStopSpeaking();
}

QCoro::Task<> Conversation::runStopSpeaking()
{
    QPointer<Conversation> self(this);
    co_await m_voice->stopSpeaking();
    if (self)
        Q_EMIT taskFinished();
}

void Conversation::ask(const QString &text)
{
    clearFailure();
    if (m_computer)
        m_computer->setStopped(false);
    m_state.setTranscript(text);
    m_state.setPhase(Phase::Thinking);
    m_voice->beginTurnRecord(text, false);
    // A typed question has no start task to wait for, so the send goes straight to delivery.
    deliverAndSave(m_voice->send(text));
}

QCoro::Task<> Conversation::deliverAndSave(QCoro::Task<> delivery)
{
    QPointer<Conversation> self(this);
    try {
        co_await delivery;
    } catch (...) {
        if (self)
            fail(std::current_exception());
    }
    if (!self)
        co_return;
    // A failed turn is saved too: its record was appended before the call.
    save();
    Q_EMIT taskFinished();
}

// ---- history, failures, permissions ------------------------------------------------------------

void Conversation::save()
{
    m_savedHistory = m_state.history();
    ChatArchive::save(m_savedHistory, m_settings.keepHistory(), m_historyPath);
}

void Conversation::saveLateAnswers()
{
    // A turn is saved once it has been delivered, usually before its answer streams in; without this the
    // last answer would only reach the file with the next turn, and be lost if Pello quit first. Only
    // answers count: a turn that was never delivered (stopped before its end was sent) stays unsaved.
    const QList<ChatTurn> &history = m_state.history();
    // Equal lists mean nothing is new. A different size means a turn was added but not delivered
    // yet, and it stays unsaved. For example, saved holds [A with an empty answer] and history
    // holds [A with its answer]: the size and id match but the content differs, so the history is
    // saved.
    if (history == m_savedHistory || history.size() != m_savedHistory.size())
        return;
    for (qsizetype i = 0; i < history.size(); ++i) {
        // If the sizes match but any position holds another id, the change is not a late answer,
        // so nothing is written.
        if (history[i].id != m_savedHistory[i].id)
            return;
    }
    save();
}

void Conversation::fail(const std::exception_ptr &error)
{
    m_state.setLevel(0);
    m_state.setMicLive(false);
    if (m_overlay)
        m_overlay->endInk();
    // Only a UserFacingError can set limit; any other exception is rethrown here just to inspect
    // its type and is then swallowed.
    bool limit = false;
    try {
        std::rethrow_exception(error);
    } catch (const UserFacingError &e) {
        limit = e.limitReached();
    } catch (...) {
    }
    const QString description = describeError(error);
    qCInfo(lcConversation) << "failed:" << errorDetail(error);
    m_state.setPhase(PelloPhase::failed(description));
    m_failureNotice = PelloNotice{limit ? tr("Kontingent aufgebraucht") : tr("Das hat nicht geklappt"), description};
    m_state.setNotice(m_failureNotice);
    // One timer: a later failure replaces the earlier reset instead of being cleared early by it.
    m_failureTimer.start(limit ? m_timing.limitFailureReset : m_timing.failureReset);
}

void Conversation::requestPermissions()
{
    using Status = platform::PermissionService::Status;
    // Only an undecided microphone permission is requested; a denied one is not asked for again
    // here.
    if (m_permissions.status(Permission::Microphone) == Status::NotDetermined)
        m_permissions.request(Permission::Microphone);
}
