// The agent protocol on top of the connection: calls on the agent, the transcripts and state it
// reports, and the methods it invokes on Pello.
#include "AgentProtocol.h"
#include "PelloError.h"
#include "VoiceClient.h"
#include "app/PelloSettings.h"
#include "app/PelloState.h"
#include "base/AgentArguments.h"
#include "base/Logging.h"

#include <QElapsedTimer>
#include <QUuid>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
constexpr auto maxRoundTrip = 7s;
const QString failedReply = u"{\"ok\":false}"_s;

QCoro::Task<QJsonObject> okHandler(QString, QJsonObject)
{
    co_return QJsonObject{{u"ok"_s, true}};
}

QCoro::Task<QJsonObject> unsupportedHandler(QString, QJsonObject)
{
    co_return QJsonObject{{u"ok"_s, false}, {u"error"_s, u"unsupported"_s}};
}

bool isPhase(const PelloState &state, PelloPhase::Kind kind)
{
    return state.phase().kind() == kind;
}
} // namespace

void VoiceClient::installProtocolDefaults()
{
    onUI = okHandler;
    onComputer = unsupportedHandler;
    connect(m_room.get(), &lk::Room::participantAttributesChanged, this,
            [this](const QString &, const lk::Attributes &, const lk::Attributes &changed) {
                const auto state = changed.constFind(u"lk.agent.state"_s);
                if (state != changed.cend())
                    agentStateChanged(*state);
            });
    connect(m_room.get(), &lk::Room::dataReceived, this,
            [this](const QByteArray &data, const QString &topic, const QString &) { received(data, topic); });
}

// ---- calls -------------------------------------------------------------------------------------

QCoro::Task<QString> VoiceClient::call(QString method, QString payload, std::chrono::milliseconds responseTimeout)
{
    const std::optional<QString> agent = agentIdentity();
    if (!agent) {
        qCDebug(lcAgent).noquote() << method << "not sent: no agent";
        throw PelloError(PelloError::Kind::NoAgent);
    }
    // Method, outcome and time only: payloads may hold what the user said or typed.
    QElapsedTimer elapsed;
    elapsed.start();
    try {
        QString response = co_await m_room->performRpc(*agent, method, payload, responseTimeout, maxRoundTrip);
        qCDebug(lcAgent).nospace().noquote() << method << " ok, " << elapsed.elapsed() << " ms";
        co_return response;
    } catch (const std::exception &error) {
        qCDebug(lcAgent).nospace().noquote()
            << method << " failed after " << elapsed.elapsed() << " ms: " << errorDetail(error);
        throw;
    }
}

QCoro::Task<> VoiceClient::ensureAgent()
{
    QPointer<VoiceClient> self(this);
    co_await ensureConnected();
    if (self && !agentIdentity())
        throw PelloError(PelloError::Kind::NoAgent);
}

QCoro::Task<bool> VoiceClient::ensureAgentFor(quint64 start)
{
    QPointer<VoiceClient> self(this);
    std::exception_ptr failure;
    try {
        co_await ensureAgent();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->m_startSerial != start)
        co_return false;
    if (failure)
        std::rethrow_exception(failure);
    co_return true;
}

QCoro::Task<> VoiceClient::sendScreenshot(int maxWidth, std::optional<QRectF> screen, QList<QList<QPointF>> strokes)
{
    if (!m_screenshots)
        co_return;
    QPointer<VoiceClient> self(this);
    std::optional<AgentImage> image = co_await m_screenshots->capture(maxWidth, screen, strokes);
    if (!self || !image)
        co_return;
    co_await stream(*image, std::nullopt);
}

QCoro::Task<> VoiceClient::startTurn()
{
    QPointer<VoiceClient> self(this);
    const quint64 start = ++m_startSerial;
    const auto cancelled = [&self, start] { return !self || self->m_startSerial != start; };
    if (!co_await ensureAgentFor(start) || cancelled())
        co_return;
    try {
        co_await call(u"pello.turn.start"_s, u"{}"_s, 3s);
    } catch (const std::exception &error) {
        qCInfo(lcAgent) << "pello.turn.start:" << errorDetail(error);
    }
    if (cancelled())
        co_return;
    co_await microphoneOn();
    if (cancelled())
        co_return;
    // The screenshot may still be on its way when the turn ends.
    sendScreenshot(ScreenshotProvider::maxWidth, std::nullopt, {});
    touch();
}

void VoiceClient::beginTurnRecord(const QString &question, bool spoken)
{
    m_replyOpen = false;
    m_state.setReply(QString());
    QList<ChatTurn> history = m_state.history();
    ChatTurn turn;
    turn.question = question;
    turn.spoken = spoken;
    history.append(turn);
    m_state.setHistory(history);
    m_replyBelongsToLastTurn = true;
}

QCoro::Task<> VoiceClient::endTurn(std::optional<Ink> ink)
{
    QPointer<VoiceClient> self(this);
    // The capture stops before the first suspension; the server's confirmation of the unpublish (a
    // renegotiation) is awaited beside the picture and the call, which are what the user waits on.
    QCoro::Task<> micOff = microphoneOff();
    std::exception_ptr failure;
    try {
        if (!agentIdentity())
            throw PelloError(PelloError::Kind::NoAgent);
        if (ink)
            co_await sendScreenshot(ScreenshotProvider::maxWidth, ink->screen, ink->strokes);
        if (self)
            co_await call(u"pello.turn.end"_s, u"{}"_s, 10s);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await micOff;
    if (failure)
        std::rethrow_exception(failure);
    if (self)
        touch();
}

QCoro::Task<> VoiceClient::cancelTurn()
{
    QPointer<VoiceClient> self(this);
    ++m_startSerial;
    m_state.setMicLive(false);
    m_dictating = false;
    try {
        co_await m_room->setMicrophoneEnabled(false);
    } catch (const std::exception &) {
    }
    if (!self || !agentIdentity())
        co_return;
    try {
        co_await call(u"pello.turn.cancel"_s, u"{}"_s, 3s);
    } catch (const std::exception &error) {
        qCDebug(lcAgent) << "pello.turn.cancel:" << errorDetail(error);
    }
}

QCoro::Task<> VoiceClient::startDictation()
{
    QPointer<VoiceClient> self(this);
    const quint64 start = ++m_startSerial;
    const auto cancelled = [&self, start] { return !self || self->m_startSerial != start; };
    if (!co_await ensureAgentFor(start) || cancelled())
        co_return;
    m_dictationSegments.clear();
    std::exception_ptr failure;
    m_dictating = true;
    try {
        co_await call(u"pello.dictate.start"_s, u"{}"_s, 3s);
    } catch (...) {
        failure = std::current_exception();
    }
    if (cancelled())
        co_return;
    if (failure)
        std::rethrow_exception(failure);
    co_await microphoneOn();
    if (!cancelled())
        touch();
}

QCoro::Task<QString> VoiceClient::endDictation()
{
    QPointer<VoiceClient> self(this);
    co_await microphoneOff();
    if (!self)
        co_return QString();
    if (!agentIdentity()) {
        m_dictating = false;
        throw PelloError(PelloError::Kind::NoAgent);
    }
    QString response;
    try {
        response = co_await call(u"pello.dictate.end"_s, u"{}"_s, 10s);
    } catch (...) {
        if (self)
            m_dictating = false;
        throw;
    }
    if (!self)
        co_return QString();
    touch();
    m_dictating = false;
    co_return AgentProtocol::dictationText(response);
}

QCoro::Task<> VoiceClient::stopSpeaking()
{
    if (!agentIdentity())
        co_return;
    try {
        co_await call(u"pello.stop"_s, u"{}"_s, 3s);
    } catch (const std::exception &error) {
        qCDebug(lcAgent) << "pello.stop:" << errorDetail(error);
    }
}

QCoro::Task<> VoiceClient::send(QString text)
{
    QPointer<VoiceClient> self(this);
    co_await ensureConnected();
    if (!self)
        co_return;
    co_await sendScreenshot(ScreenshotProvider::maxWidth, std::nullopt, {});
    if (!self)
        co_return;
    QElapsedTimer elapsed;
    elapsed.start();
    try {
        co_await m_room->sendText(text, u"lk.chat"_s);
    } catch (const std::exception &error) {
        qCDebug(lcAgent).nospace().noquote()
            << "lk.chat failed after " << elapsed.elapsed() << " ms: " << errorDetail(error);
        throw;
    }
    qCDebug(lcAgent).nospace().noquote() << "lk.chat sent, " << elapsed.elapsed() << " ms";
    if (self)
        touch();
}

QCoro::Task<> VoiceClient::applySettings()
{
    if (!agentIdentity())
        co_return;
    const QString payload =
        AgentProtocol::settingsPayload(m_settings.voice(), m_settings.language(), m_settings.speakingRate());
    try {
        co_await call(u"pello.settings"_s, payload, 3s);
    } catch (const std::exception &error) {
        qCDebug(lcAgent) << "pello.settings:" << errorDetail(error);
    }
}

QCoro::Task<> VoiceClient::preview(QString voice)
{
    QPointer<VoiceClient> self(this);
    co_await ensureAgent();
    if (!self)
        co_return;
    co_await call(u"pello.preview"_s, AgentProtocol::previewPayload(voice, m_settings.language()), 20s);
    if (self)
        touch();
}

QCoro::Task<> VoiceClient::loadVoices()
{
    if (!agentIdentity())
        co_return;
    QPointer<VoiceClient> self(this);
    QString response;
    try {
        response = co_await call(u"pello.voices"_s, u"{}"_s, 3s);
    } catch (const std::exception &error) {
        qCDebug(lcAgent) << "pello.voices:" << errorDetail(error);
        co_return;
    }
    if (!self)
        co_return;
    const QList<VoiceOption> voices = AgentProtocol::voices(response);
    if (voices.isEmpty())
        co_return;
    m_settings.setVoiceOptions(voices);
    if (!m_settings.voiceNames().contains(m_settings.voice()))
        m_settings.setVoice(voices.first().name);
}

QCoro::Task<> VoiceClient::startTour()
{
    QPointer<VoiceClient> self(this);
    co_await ensureAgent();
    if (!self)
        co_return;
    co_await sendScreenshot(ScreenshotProvider::maxWidth, std::nullopt, {});
    if (!self)
        co_return;
    co_await call(u"pello.onboarding.tour"_s, AgentProtocol::tourPayload(m_settings.language()), 180s);
    if (self)
        touch();
}

// ---- transcripts, agent state and packets ------------------------------------------------------

void VoiceClient::registerTranscriptions()
{
    QPointer<VoiceClient> self(this);
    m_room->registerTextStreamHandler(u"lk.transcription"_s, [self](std::shared_ptr<lk::TextStreamReader> reader) {
        if (self)
            self->handleTranscription(std::move(reader));
    });
}

QCoro::Task<> VoiceClient::handleTranscription(std::shared_ptr<lk::TextStreamReader> reader)
{
    QPointer<VoiceClient> self(this);
    const lk::TextStreamInfo info = reader->info();
    const std::optional<QString> agent = agentIdentity();
    if (agent && *agent == info.senderIdentity) {
        if (!m_replyOpen) {
            m_replyOpen = true;
            m_state.setReply(QString());
        }
        try {
            co_await reader->readIncremental([self](const QString &chunk) {
                if (self)
                    self->appendReply(chunk);
            });
        } catch (const std::exception &error) {
            qCDebug(lcAgent) << "reply stream ended early:" << errorDetail(error);
        }
        co_return;
    }
    QString text;
    try {
        text = co_await reader->readAll();
    } catch (const std::exception &error) {
        qCDebug(lcAgent) << "transcript stream dropped:" << errorDetail(error);
        co_return;
    }
    if (!self)
        co_return;
    const auto segment = info.attributes.constFind(u"lk.segment_id"_s);
    userTranscript(text,
                   segment != info.attributes.cend() ? *segment : QUuid::createUuid().toString(QUuid::WithoutBraces));
}

void VoiceClient::appendReply(const QString &chunk)
{
    const QString reply = m_state.reply() + chunk;
    m_state.setReply(reply);
    QList<ChatTurn> history = m_state.history();
    if (history.isEmpty() || history.last().answer == reply || !m_replyBelongsToLastTurn)
        return;
    history.last().answer = reply;
    m_state.setHistory(history);
}

void VoiceClient::userTranscript(const QString &text, const QString &segmentId)
{
    if (!m_dictating) {
        updateTranscript(text);
        return;
    }
    auto segment = std::find_if(m_dictationSegments.begin(), m_dictationSegments.end(),
                                [&](const auto &s) { return s.first == segmentId; });
    if (segment != m_dictationSegments.end())
        segment->second = text;
    else
        m_dictationSegments.append({segmentId, text});
    const QString joined = AgentProtocol::joinedDictation(m_dictationSegments);
    m_state.setTranscript(joined);
    onDictationText(joined);
}

void VoiceClient::updateTranscript(const QString &text)
{
    if (text.isEmpty())
        return;
    m_state.setTranscript(text);
    if (isPhase(m_state, PelloPhase::Kind::Dictating))
        return;
    QList<ChatTurn> history = m_state.history();
    if (history.isEmpty())
        return;
    ChatTurn &last = history.last();
    if (!last.spoken || !last.answer.isEmpty() || !m_replyBelongsToLastTurn)
        return;
    last.question = text;
    m_state.setHistory(history);
}

void VoiceClient::agentStateChanged(const QString &value)
{
    const bool listening = isPhase(m_state, PelloPhase::Kind::Listening);
    if (value == u"thinking") {
        m_agentBusy = true;
        if (!listening)
            m_state.setPhase(PelloPhase::Kind::Thinking);
    } else if (value == u"speaking") {
        m_agentBusy = true;
        if (!listening)
            m_state.setPhase(PelloPhase::Kind::Speaking);
        startLevelPolling();
    } else {
        stopLevelPolling();
        if (!m_agentBusy)
            return;
        m_agentBusy = false;
        if (isPhase(m_state, PelloPhase::Kind::Thinking) || isPhase(m_state, PelloPhase::Kind::Speaking)) {
            m_replyOpen = false;
            m_state.setPhase(PelloPhase::Kind::Idle);
        }
    }
}

void VoiceClient::received(const QByteArray &data, const QString &topic)
{
    const std::optional<QJsonObject> packet = AgentProtocol::packetObject(data);
    if (!packet)
        return;
    if (topic == u"pello.point") {
        if (const auto point = AgentProtocol::point(*packet))
            onPoint(point->x, point->y, point->label);
    } else if (topic == u"pello.turn.empty") {
        QList<ChatTurn> history = m_state.history();
        if (!history.isEmpty() && history.last().answer.isEmpty() && history.last().spoken) {
            history.removeLast();
            m_state.setHistory(history);
        }
        m_state.setPhase(PelloPhase::Kind::Idle);
    } else if (topic == u"pello.usage") {
        m_state.setUsage(AgentProtocol::usage(*packet, m_state.usage().turns));
    }
}

// ---- methods the agent invokes -----------------------------------------------------------------

namespace {
const char *const uiMethods[] = {"point",
                                 "circle",
                                 "arrow",
                                 "highlight",
                                 "clear",
                                 "whiteboard.open",
                                 "whiteboard.draw",
                                 "whiteboard.clear",
                                 "whiteboard.close",
                                 "integration",
                                 "notify"};
const char *const computerMethods[] = {"click",  "move",     "drag",     "type", "key",
                                       "scroll", "open_app", "open_url", "wait"};

QCoro::Task<QString> invokeHandler(QPointer<VoiceClient> client, bool ui, QString suffix, lk::RpcInvocation invocation)
{
    const QJsonObject arguments = AgentArguments::arguments(invocation.payload.toUtf8());
    if (!client)
        co_return failedReply;
    client->touch();
    // A copy: the handler may be replaced while this invocation runs.
    const VoiceClient::AgentHandler handler = ui ? client->onUI : client->onComputer;
    try {
        co_return AgentProtocol::reply(co_await handler(suffix, arguments));
    } catch (const std::exception &error) {
        qCWarning(lcAgent) << "handler for" << suffix << "failed:" << errorDetail(error);
        co_return failedReply;
    }
}

QCoro::Task<QString> invokeScreenshot(QPointer<VoiceClient> client, lk::RpcInvocation invocation)
{
    const QJsonValue requestId = AgentArguments::arguments(invocation.payload.toUtf8()).value(u"requestId"_s);
    if (!client)
        co_return failedReply;
    const QJsonObject result =
        co_await client->screenshotForAgent(requestId.isString() ? requestId.toString() : invocation.requestId);
    co_return AgentProtocol::reply(result);
}
} // namespace

void VoiceClient::registerRpcs()
{
    if (m_rpcRegistered)
        return;
    m_rpcRegistered = true;
    QPointer<VoiceClient> self(this);
    for (const char *suffix : uiMethods) {
        const QString name = QString::fromLatin1(suffix);
        m_room->registerRpcMethod(u"pello.ui."_s + name, [self, name](lk::RpcInvocation invocation) {
            return invokeHandler(self, true, name, std::move(invocation));
        });
    }
    for (const char *suffix : computerMethods) {
        const QString name = QString::fromLatin1(suffix);
        m_room->registerRpcMethod(u"pello.computer."_s + name, [self, name](lk::RpcInvocation invocation) {
            return invokeHandler(self, false, name, std::move(invocation));
        });
    }
    m_room->registerRpcMethod(u"pello.computer.screenshot"_s, [self](lk::RpcInvocation invocation) {
        return invokeScreenshot(self, std::move(invocation));
    });
}

QCoro::Task<QJsonObject> VoiceClient::screenshotForAgent(QString requestId)
{
    QPointer<VoiceClient> self(this);
    touch();
    std::optional<AgentImage> image;
    if (m_screenshots)
        image = co_await m_screenshots->capture(ScreenshotProvider::maxWidth, m_screenshots->lastScreenFrame(), {});
    if (!self)
        co_return QJsonObject{{u"ok"_s, false}};
    if (!image) {
        const bool permitted = m_screenshots && m_screenshots->capturePermitted();
        co_return QJsonObject{{u"ok"_s, false},
                              {u"error"_s, permitted ? u"capture_failed"_s : u"screen_permission_missing"_s}};
    }
    co_await stream(*image, requestId);
    co_return QJsonObject{{u"ok"_s, true}, {u"width"_s, image->width}, {u"height"_s, image->height}};
}

QCoro::Task<> VoiceClient::stream(AgentImage image, std::optional<QString> requestId)
{
    QPointer<VoiceClient> self(this);
    lk::ByteStreamOptions options;
    options.topic = u"pello.screen"_s;
    options.mimeType = u"image/jpeg"_s;
    options.name = u"screen.jpg"_s;
    options.totalSize = quint64(image.jpeg.size());
    options.attributes = {{u"width"_s, QString::number(image.width)},
                          {u"height"_s, QString::number(image.height)},
                          {u"scale"_s, AgentProtocol::scaleText(image.scale)}};
    if (requestId)
        options.attributes.insert(u"requestId"_s, *requestId);
    QElapsedTimer elapsed;
    elapsed.start();
    std::unique_ptr<lk::ByteStreamWriter> writer;
    try {
        writer = co_await m_room->openByteStream(options);
    } catch (const std::exception &error) {
        qCDebug(lcAgent) << "screenshot stream not opened:" << errorDetail(error);
        co_return;
    }
    if (!self || !writer)
        co_return;
    try {
        co_await writer->write(image.jpeg);
    } catch (const std::exception &error) {
        qCDebug(lcAgent) << "screenshot stream not written:" << errorDetail(error);
        co_return;
    }
    try {
        co_await writer->close();
    } catch (const std::exception &) {
    }
    qCDebug(lcAgent).nospace().noquote() << "pello.screen sent, " << image.jpeg.size() / 1024 << " KiB, "
                                         << elapsed.elapsed() << " ms";
}
