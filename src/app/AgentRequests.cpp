// The delegate's side of the agent's requests: user-interface calls, computer actions, pointing,
// the acting flag, notices and the scheduled-task results.

#include "AppDelegate.h"

#include "RequestTargets.h"
#include "agent/PelloError.h"
#include "agent/VoiceClient.h"
#include "base/AgentArguments.h"
#include "base/Logging.h"
#include "computer/ComputerControl.h"
#include "conversation/Conversation.h"
#include "guidance/ScreenOverlayController.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
const QJsonObject okReply{{u"ok"_s, true}};
const QJsonObject refusedReply{{u"ok"_s, false}};
const QJsonObject unrecognisedReply{{u"ok"_s, false}, {u"error"_s, u"unknown_method"_s}};

double numberOr0(const QJsonObject &arguments, const QString &key)
{
    return AgentArguments::number(arguments, key).value_or(0.0);
}

double clamp01(double value)
{
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

// A width or height in screens. Its corner lies on the screen, so one screen reaches the far edge; more
// only draws off screen, and a huge one crashes or hangs the software renderer. The sign is kept.
double clampExtent(double value)
{
    return std::isnan(value) ? 0.0 : std::clamp(value, -1.0, 1.0);
}

QCoro::Task<QJsonObject> uiRequest(QPointer<AppDelegate> delegate, QString name, QJsonObject arguments)
{
    if (!delegate)
        co_return refusedReply;
    co_return delegate->handleUI(name, arguments);
}

QCoro::Task<> stopAgentSpeech(QPointer<AppDelegate> delegate)
{
    if (!delegate || !delegate->conversation())
        co_return;
    try {
        co_await delegate->conversation()->voice().stopSpeaking();
    } catch (const std::exception &error) {
        qCDebug(lcApp) << "stopping the agent's speech:" << describeError(error);
    }
}

QCoro::Task<QJsonObject> computerRequest(QPointer<AppDelegate> delegate, QString name, QJsonObject arguments)
{
    if (!delegate || !delegate->computer())
        co_return refusedReply;
    delegate->markActing();
    const QJsonObject result = co_await delegate->computer()->handle(name, arguments);
    if (delegate && result.value(u"error"_s).toString() == u"stopped")
        stopAgentSpeech(delegate);
    co_return result;
}
} // namespace

void AppDelegate::wireAgentRequests()
{
    QPointer<AppDelegate> self(this);
    VoiceClient &voice = m_conversation->voice();
    voice.onUI = [self](QString name, QJsonObject arguments) {
        return uiRequest(self, std::move(name), std::move(arguments));
    };
    voice.onComputer = [self](QString name, QJsonObject arguments) {
        return computerRequest(self, std::move(name), std::move(arguments));
    };
    m_computer->onAction = [self] {
        if (self)
            self->markActing();
    };
}

void AppDelegate::wirePointing()
{
    QPointer<AppDelegate> self(this);
    m_conversation->voice().onPoint = [self](double x, double y, const QString &label) {
        if (!self)
            return;
        self->m_state.setPointer(PelloPointer{x, y, label});
        self->markActing();
        self->m_overlay->point(x, y, label);
    };
}

QJsonObject AppDelegate::handleUI(const QString &name, const QJsonObject &arguments)
{
    const std::optional<QString> label = AgentArguments::text(arguments, u"label"_s);
    markActing();
    auto text = [&](const QString &key, const QString &fallback) {
        return AgentArguments::text(arguments, key).value_or(fallback);
    };
    auto number = [&](const QString &key) { return numberOr0(arguments, key); };
    // A rectangle in fractions of the screen: the corner clamped onto it, the size to one screen either way.
    auto screenRect = [&] {
        m_overlay->ensureVisible();
        const QSizeF screen = m_overlay->screenFrame().size();
        return QRectF(clamp01(number(u"x"_s)) * screen.width(), clamp01(number(u"y"_s)) * screen.height(),
                      clampExtent(number(u"w"_s)) * screen.width(), clampExtent(number(u"h"_s)) * screen.height());
    };

    if (name == u"point") {
        m_overlay->point(number(u"x"_s), number(u"y"_s), label.value_or(QString()));
    } else if (name == u"circle") {
        m_overlay->add(OverlayShape::circle(screenRect().adjusted(-10, -8, 10, 8), label));
    } else if (name == u"arrow") {
        m_overlay->ensureVisible();
        const QSizeF screen = m_overlay->screenFrame().size();
        auto at = [&](const QString &x, const QString &y) {
            return QPointF(clamp01(number(x)) * screen.width(), clamp01(number(y)) * screen.height());
        };
        m_overlay->add(OverlayShape::arrow(at(u"fromX"_s, u"fromY"_s), at(u"toX"_s, u"toY"_s), label));
    } else if (name == u"highlight") {
        m_overlay->add(OverlayShape::highlight(screenRect()));
    } else if (name == u"clear") {
        m_overlay->clear();
    } else if (name == u"whiteboard.open") {
        whiteboard().open(text(u"title"_s, QString()));
    } else if (name == u"whiteboard.draw") {
        // Only a list of objects counts; a single element of another kind makes it an empty list.
        QJsonArray items = arguments.value(u"items"_s).toArray();
        if (std::any_of(items.cbegin(), items.cend(), [](const QJsonValue &item) { return !item.isObject(); }))
            items = {};
        whiteboard().draw(items);
    } else if (name == u"whiteboard.clear") {
        whiteboard().clear();
    } else if (name == u"whiteboard.close") {
        whiteboard().close();
    } else if (name == u"integration") {
        if (m_pins)
            m_pins->show(text(u"provider"_s, QString()), text(u"state"_s, u"working"_s), label.value_or(QString()));
    } else if (name == u"notify") {
        showNotice(text(u"title"_s, u"Pello"_s), text(u"text"_s, QString()), m_options.notifyDuration);
    } else {
        return unrecognisedReply;
    }
    return okReply;
}

void AppDelegate::markActing()
{
    m_state.setActing(true);
    // Restarting replaces the pending reset: acting ends a fixed time after the last action.
    m_actingReset.start();
}

void AppDelegate::showNotice(const QString &title, const QString &text, std::chrono::milliseconds duration)
{
    m_state.setNotice(PelloNotice{title, text});
    // Only the notice of this call goes: one replaced by a different text stays (the title is not compared).
    QTimer::singleShot(duration, this, [this, text] {
        if (const std::optional<PelloNotice> notice = m_state.notice(); notice && notice->text == text)
            m_state.setNotice(std::nullopt);
    });
}

namespace {
QCoro::Task<> pollResults(QPointer<AppDelegate> delegate, TaskResults *source, std::chrono::milliseconds duration)
{
    const QList<TaskResult> results = co_await source->newResults();
    // Only the first of a batch is shown.
    if (delegate && !results.isEmpty()) {
        qCInfo(lcApp) << "task result shown," << results.size() << "new";
        delegate->showNotice(results.first().taskTitle, results.first().text, duration);
    }
}
} // namespace

void AppDelegate::startResultsPolling()
{
    auto poll = [this] {
        if (m_taskResults)
            pollResults(this, m_taskResults, m_options.resultNoticeDuration);
    };
    QTimer::singleShot(m_options.firstResultsPoll, this, poll);
    m_resultsTimer.setInterval(m_options.resultsInterval);
    connect(&m_resultsTimer, &QTimer::timeout, this, poll);
    m_resultsTimer.start();
}
