#pragma once

#include "RoomAccess.h"
#include "ScreenshotProvider.h"
#include "livekit/Room.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class PelloSettings;
class PelloState;

// Pello's one link to the voice agent: joins the agent's room, keeps the connection state, the
// microphone and the two level meters. The calls, streams and methods of the agent protocol live here too.
class VoiceClient : public QObject
{
    Q_OBJECT
public:
    // Waits and timers; tests shorten them, the product uses these values.
    struct Timing
    {
        std::chrono::milliseconds agentCheckInterval{100};
        int agentChecks = 80;
        std::chrono::milliseconds reconnectPause{1800};
        std::chrono::milliseconds idleTimeout{300'000};
        std::chrono::milliseconds levelPollInterval{1000 / 30};
    };

    VoiceClient(PelloState &state, PelloSettings &settings, std::unique_ptr<lk::Room> room, Timing timing,
                QObject *parent = nullptr);
    VoiceClient(PelloState &state, PelloSettings &settings, std::unique_ptr<lk::Room> room, QObject *parent = nullptr)
        : VoiceClient(state, settings, std::move(room), Timing{}, parent)
    {
    }
    ~VoiceClient() override;

    // Starts connecting in the background, ignoring the outcome (called when Control goes down).
    void prepare();
    // Returns once the room is connected with an agent present; concurrent callers share one attempt.
    // Throws PelloError, lk::RoomError or the account's error.
    QCoro::Task<> ensureConnected();
    // The agent participant: the first of kind agent, else the first participant at all.
    [[nodiscard]] std::optional<QString> agentIdentity() const;
    // Activity: postpones the idle disconnect by the full idle timeout.
    void touch();
    void stopIdleTimer() { m_idleTimer.stop(); }

    // Publishes the microphone and starts metering it; throws when that fails. A cancelTurn() meanwhile wins:
    // the microphone stays off.
    QCoro::Task<> microphoneOn();
    // Never fails.
    QCoro::Task<> microphoneOff();

    void startLevelPolling();
    void stopLevelPolling();

    // The source of room credentials; without one (or with nobody signed in) the developer session file.
    void setAccount(RoomAccessProvider *account) { m_account = account; }
    // Without one, no screenshot reaches the agent.
    void setScreenshots(ScreenshotProvider *screenshots) { m_screenshots = screenshots; }

    // Calls on the agent. "May fail" ones throw PelloError, lk::RoomError or the account's error.
    QCoro::Task<> startTurn();
    // Opens a history entry that the transcript and the reply fill from now on.
    void beginTurnRecord(const QString &question, bool spoken);
    QCoro::Task<> endTurn(std::optional<Ink> ink);
    // Also cancels a turn or dictation still starting: that start returns quietly without switching the
    // microphone on.
    QCoro::Task<> cancelTurn();
    QCoro::Task<> startDictation();
    QCoro::Task<QString> endDictation();
    QCoro::Task<> stopSpeaking();
    // A typed question: a screenshot, then the text on the room's chat topic.
    QCoro::Task<> send(QString text);
    QCoro::Task<> applySettings();
    QCoro::Task<> preview(QString voice);
    QCoro::Task<> loadVoices();
    QCoro::Task<> startTour();

    // Sends one screenshot on the "pello.screen" byte stream; never fails.
    QCoro::Task<> stream(AgentImage image, std::optional<QString> requestId);
    // The built-in "pello.computer.screenshot" method.
    QCoro::Task<QJsonObject> screenshotForAgent(QString requestId);

    // Handlers for the agent's "pello.ui." and "pello.computer." methods: (suffix, arguments) → reply object.
    using AgentHandler = std::function<QCoro::Task<QJsonObject>(QString, QJsonObject)>;
    AgentHandler onUI;
    AgentHandler onComputer;
    // The running text of a dictation.
    std::function<void(QString)> onDictationText = [](const QString &) {};

    [[nodiscard]] bool dictating() const { return m_dictating; }

    [[nodiscard]] lk::Room &room() { return *m_room; }
    [[nodiscard]] bool idleTimerActive() const { return m_idleTimer.isActive(); }
    [[nodiscard]] bool levelPollingActive() const { return m_levelTimer.isActive(); }

    // Pointing packets from the agent (x, y as fractions of the screen, label).
    std::function<void(double, double, QString)> onPoint = [](double, double, const QString &) {};

Q_SIGNALS:
    // Emitted when a connection attempt ends; waiters of a shared attempt listen for it.
    void connectAttemptFinished();

private:
    struct Attempt
    {
        bool done = false;
        std::exception_ptr error;
    };

    QCoro::Task<> runAttempt(std::shared_ptr<Attempt> attempt);
    QCoro::Task<QString> call(QString method, QString payload, std::chrono::milliseconds responseTimeout);
    // Connects, then fails with noAgent when no agent participant is there.
    QCoro::Task<> ensureAgent();
    // ensureAgent() for the start numbered `start`: false when a later start or a cancel came meanwhile (its
    // failure then stays quiet: the user has moved on), the failure when it is still current.
    QCoro::Task<bool> ensureAgentFor(quint64 start);
    QCoro::Task<> sendScreenshot(int maxWidth, std::optional<QRectF> screen, QList<QList<QPointF>> strokes);
    void installProtocolDefaults();
    void registerRpcs();
    void registerTranscriptions();
    QCoro::Task<> handleTranscription(std::shared_ptr<lk::TextStreamReader> reader);
    void appendReply(const QString &chunk);
    void userTranscript(const QString &text, const QString &segmentId);
    void updateTranscript(const QString &text);
    void agentStateChanged(const QString &value);
    void received(const QByteArray &data, const QString &topic);
    QCoro::Task<RoomAccess> credentials();
    QCoro::Task<bool> waitForAgent();
    void registerHandlers();
    void meterMicrophone(std::span<const qint16> samples);
    void pollAgentLevel();
    void idleDisconnect();

    PelloState &m_state;
    PelloSettings &m_settings;
    std::unique_ptr<lk::Room> m_room;
    Timing m_timing;
    RoomAccessProvider *m_account = nullptr;
    ScreenshotProvider *m_screenshots = nullptr;
    QList<QPair<QString, QString>> m_dictationSegments;
    bool m_dictating = false;
    bool m_replyOpen = false;
    bool m_replyBelongsToLastTurn = false;
    bool m_agentBusy = false;
    // Counts starts of turns and dictations and their cancels: a start that finds it changed after a wait has
    // been cancelled.
    quint64 m_startSerial = 0;
    std::shared_ptr<Attempt> m_connectAttempt;
    bool m_streamsRegistered = false;
    bool m_rpcRegistered = false;
    QTimer m_idleTimer;
    QTimer m_levelTimer;
};
