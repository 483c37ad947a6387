#pragma once

#include "RoomAccess.h"
#include "livekit/Room.h"

#include <QCoro/QCoroTask>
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

    // Publishes the microphone and starts metering it; throws when that fails.
    QCoro::Task<> microphoneOn();
    // Never fails.
    QCoro::Task<> microphoneOff();

    void startLevelPolling();
    void stopLevelPolling();

    // The source of room credentials; without one (or with nobody signed in) the developer session file.
    void setAccount(RoomAccessProvider *account) { m_account = account; }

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
    std::shared_ptr<Attempt> m_connectAttempt;
    bool m_streamsRegistered = false;
    bool m_rpcRegistered = false;
    QTimer m_idleTimer;
    QTimer m_levelTimer;
};
