/*
 * Runs one browser sign-in at a time: run opens the start URL, takes a fresh serial id, arms the
 * timer and then awaits the settled signal until it carries its own id. deliver, cancel and the
 * timeout each end the wait through settle, which clears the pending id before emitting, so a
 * second settle finds nothing pending.
 */
#include "WebAuthSession.h"

#include "AccountError.h"
#include "base/Logging.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

using namespace std::chrono_literals;

WebAuthSession::WebAuthSession(Opener opener, QObject *parent)
    : QObject(parent)
    , m_opener(std::move(opener))
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(5min);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        qCInfo(lcAccount) << "browser sign-in gave up waiting";
        settle({});
    });
}

QCoro::Task<QUrl> WebAuthSession::run(QUrl start, QString callbackHost)
{
    if (m_pending != 0)
        settle({}); // only one sign-in waits at a time; the older one reads as cancelled
    const quint64 id = ++m_serial;
    if (!m_opener || !m_opener(start))
        throw AccountError::http(0, tr("Der Browser für die Anmeldung konnte nicht geöffnet werden."));
    m_pending = id;
    m_callbackHost = callbackHost;
    m_timeout.start();
    Q_EMIT waitingChanged();

    QPointer<WebAuthSession> self(this);
    for (;;) {
        // Settlements of other sessions' ids are skipped; only this session's id ends the loop.
        const auto [settledId, url] = co_await qCoro(this, &WebAuthSession::settled);
        // The session object was destroyed while this call waited.
        if (!self)
            throw AccountError::cancelled();
        if (settledId != id)
            continue;
        if (url.isEmpty())
            throw AccountError::cancelled();
        co_return url;
    }
}

bool WebAuthSession::deliver(const QUrl &callback)
{
    if (m_pending == 0 || callback.scheme() != QLatin1StringView(scheme)
        || callback.host().compare(m_callbackHost, Qt::CaseInsensitive) != 0)
        return false;
    settle(callback);
    return true;
}

void WebAuthSession::cancel()
{
    if (m_pending != 0)
        settle({});
}

void WebAuthSession::settle(const QUrl &url)
{
    const quint64 id = m_pending;
    // Cleared before the signals go out, so a handler that starts a new run finds nothing pending.
    m_pending = 0;
    m_timeout.stop();
    Q_EMIT waitingChanged();
    Q_EMIT settled(id, url);
}
