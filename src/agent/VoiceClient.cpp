#include "VoiceClient.h"

#include "DevSession.h"
#include "LevelMeter.h"
#include "PelloError.h"
#include "app/PelloSettings.h"
#include "app/PelloState.h"
#include "base/Logging.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

using namespace Qt::StringLiterals;

VoiceClient::VoiceClient(PelloState &state, PelloSettings &settings, std::unique_ptr<lk::Room> room, Timing timing,
                         QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_settings(settings)
    , m_room(std::move(room))
    , m_timing(timing)
{
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(m_timing.idleTimeout);
    connect(&m_idleTimer, &QTimer::timeout, this, &VoiceClient::idleDisconnect);
    m_levelTimer.setInterval(m_timing.levelPollInterval);
    connect(&m_levelTimer, &QTimer::timeout, this, &VoiceClient::pollAgentLevel);
    // Whatever ended the room (the server, the network, our own idle disconnect), the link is offline.
    connect(m_room.get(), &lk::Room::disconnected, this,
            [this] { m_state.setConnection(PelloConnection::Kind::Offline); });
    connect(&m_state, &PelloState::connectionChanged, this,
            [this] { qCDebug(lcAgent).noquote() << "connection" << m_state.connection().description(); });
    installProtocolDefaults();
}

VoiceClient::~VoiceClient()
{
    // Callers still waiting for an attempt must not wait forever.
    if (m_connectAttempt && !m_connectAttempt->done) {
        m_connectAttempt->done = true;
        m_connectAttempt->error = std::make_exception_ptr(
            lk::RoomError(lk::RoomError::Kind::NotConnected, u"the agent link went away while connecting"_s));
        Q_EMIT connectAttemptFinished();
    }
}

namespace {
QCoro::Task<> prepareInBackground(QPointer<VoiceClient> client)
{
    if (!client)
        co_return;
    try {
        co_await client->ensureConnected();
    } catch (const std::exception &error) {
        qCDebug(lcAgent) << "background connect failed:" << errorDetail(error);
    }
}
} // namespace

void VoiceClient::prepare()
{
    prepareInBackground(this);
}

std::optional<QString> VoiceClient::agentIdentity() const
{
    const QList<lk::RemoteParticipant> participants = m_room->remoteParticipants();
    for (const lk::RemoteParticipant &participant : participants) {
        if (participant.kind == lk::ParticipantKind::Agent)
            return participant.identity;
    }
    if (participants.isEmpty())
        return std::nullopt;
    return participants.first().identity;
}

QCoro::Task<> VoiceClient::ensureConnected()
{
    if (m_room->connectionState() == lk::ConnectionState::Connected && agentIdentity())
        co_return;
    std::shared_ptr<Attempt> attempt = m_connectAttempt;
    if (!attempt) {
        attempt = std::make_shared<Attempt>();
        m_connectAttempt = attempt;
        runAttempt(attempt);
    }
    // Only the shared attempt is touched after a suspension: this object may be gone by then.
    while (!attempt->done)
        co_await qCoro(this, &VoiceClient::connectAttemptFinished);
    if (attempt->error)
        std::rethrow_exception(attempt->error);
}

QCoro::Task<> VoiceClient::runAttempt(std::shared_ptr<Attempt> attempt)
{
    QPointer<VoiceClient> self(this);
    try {
        m_state.setConnection(PelloConnection::Kind::Connecting);
        if (m_room->connectionState() == lk::ConnectionState::Connected && !agentIdentity()) {
            // A room without an agent: leave it and come back with fresh credentials.
            co_await m_room->disconnect();
            co_await QCoro::sleepFor(m_timing.reconnectPause);
            if (!self)
                co_return;
        }
        RoomAccess access = co_await credentials();
        if (!self)
            co_return;
        if (m_room->connectionState() != lk::ConnectionState::Connected) {
            co_await m_room->connect(access.url, access.token);
            if (!self)
                co_return;
            registerHandlers();
        }
        bool agentPresent = co_await waitForAgent();
        if (!self)
            co_return;
        if (!agentPresent) {
            qCInfo(lcAgent) << "no agent in the room; reconnecting once";
            co_await m_room->disconnect();
            co_await QCoro::sleepFor(m_timing.reconnectPause);
            if (!self)
                co_return;
            access = co_await credentials();
            if (!self)
                co_return;
            co_await m_room->connect(access.url, access.token);
            if (!self)
                co_return;
            agentPresent = co_await waitForAgent();
            if (!self)
                co_return;
            if (!agentPresent)
                throw PelloError(PelloError::Kind::NoAgent);
        }
        m_state.setConnection(PelloConnection::Kind::Online);
        // A connection made ahead of a turn that never comes (Control held without a press) is left after the
        // idle period like any other.
        touch();
        // Both swallow their own errors.
        co_await loadVoices();
        if (!self)
            co_return;
        co_await applySettings();
        if (!self)
            co_return;
    } catch (...) {
        if (!self)
            co_return;
        attempt->error = std::current_exception();
        qCInfo(lcAgent) << "connection failed:" << errorDetail(attempt->error);
        m_state.setConnection(PelloConnection::failed(describeError(attempt->error)));
    }
    attempt->done = true;
    if (m_connectAttempt == attempt)
        m_connectAttempt.reset();
    Q_EMIT connectAttemptFinished();
}

QCoro::Task<RoomAccess> VoiceClient::credentials()
{
    if (m_account) {
        if (std::optional<RoomAccess> access = co_await m_account->liveKitAccess())
            co_return *access;
    }
    const DevSession session = DevSession::load(DevSession::path());
    co_return RoomAccess{session.url, session.token};
}

QCoro::Task<bool> VoiceClient::waitForAgent()
{
    QPointer<VoiceClient> self(this);
    for (int check = 0; check < m_timing.agentChecks; ++check) {
        if (agentIdentity())
            co_return true;
        co_await QCoro::sleepFor(m_timing.agentCheckInterval);
        if (!self)
            co_return false;
    }
    co_return agentIdentity().has_value();
}

void VoiceClient::registerHandlers()
{
    // Handlers stay registered on the room across reconnects, so this happens once.
    if (!m_streamsRegistered) {
        registerTranscriptions();
        m_streamsRegistered = true;
    }
    registerRpcs();
}

void VoiceClient::touch()
{
    m_idleTimer.start();
}

namespace {
QCoro::Task<> leaveIdleRoom(QPointer<VoiceClient> client)
{
    try {
        co_await client->room().disconnect();
    } catch (const std::exception &error) {
        qCDebug(lcAgent) << "idle disconnect:" << errorDetail(error);
    }
}
} // namespace

void VoiceClient::idleDisconnect()
{
    m_idleTimer.stop();
    qCInfo(lcAgent) << "idle for" << m_timing.idleTimeout.count() / 1000 << "s: leaving the room";
    QPointer<VoiceClient> self(this);
    QCoro::connect(leaveIdleRoom(self), this, [self] {
        if (self)
            self->m_state.setConnection(PelloConnection::Kind::Offline);
    });
}

QCoro::Task<> VoiceClient::microphoneOn()
{
    QPointer<VoiceClient> self(this);
    const quint64 start = m_startSerial;
    const bool published = co_await m_room->setMicrophoneEnabled(true);
    // A cancel while publishing has switched the microphone off; it stays off.
    if (!self || m_startSerial != start)
        co_return;
    if (published) {
        m_room->setMicrophoneRenderer([self](std::span<const qint16> samples) {
            if (self)
                self->meterMicrophone(samples);
        });
    }
    m_state.setMicLive(true);
}

QCoro::Task<> VoiceClient::microphoneOff()
{
    m_state.setMicLive(false);
    try {
        co_await m_room->setMicrophoneEnabled(false);
    } catch (const std::exception &error) {
        qCDebug(lcAgent) << "microphone off:" << errorDetail(error);
    }
}

void VoiceClient::meterMicrophone(std::span<const qint16> samples)
{
    if (samples.empty())
        return;
    const PelloPhase::Kind phase = m_state.phase().kind();
    if (phase != PelloPhase::Kind::Listening && phase != PelloPhase::Kind::Dictating)
        return;
    m_state.setLevel(LevelMeter::smoothed(m_state.level(), LevelMeter::level(samples)));
}

void VoiceClient::startLevelPolling()
{
    m_levelTimer.start();
}

void VoiceClient::stopLevelPolling()
{
    m_levelTimer.stop();
    if (m_state.phase().kind() != PelloPhase::Kind::Listening)
        m_state.setLevel(0);
}

void VoiceClient::pollAgentLevel()
{
    const std::optional<QString> agent = agentIdentity();
    if (!agent)
        return;
    for (const lk::RemoteParticipant &participant : m_room->remoteParticipants()) {
        if (participant.identity == *agent) {
            m_state.setLevel(LevelMeter::agentSmoothed(m_state.level(), participant.audioLevel));
            return;
        }
    }
}
