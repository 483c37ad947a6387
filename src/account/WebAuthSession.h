#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>

// A sign-in in the user's default browser. It ends when the browser hands a "tarvopello:" URL back
// (the desktop entry's scheme handler starts a second Pello, which passes the URL to this one), when
// the user cancels it in Pello, or after a time-out.
class WebAuthSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool waiting READ waiting NOTIFY waitingChanged)
public:
    using Opener = std::function<bool(const QUrl &)>;
    static constexpr const char *scheme = "tarvopello";

    explicit WebAuthSession(Opener opener, QObject *parent = nullptr);

    void setTimeout(std::chrono::milliseconds timeout) { m_timeout.setInterval(timeout); }

    // Opens start in the browser and waits for the callback whose host is callbackHost ("auth",
    // "integrations"). Throws AccountError::cancelled when cancelled, timed out or replaced by a newer
    // session; a browser that cannot be opened is an error of its own.
    QCoro::Task<QUrl> run(QUrl start, QString callbackHost);
    // A URL from the scheme handler; true when it completed the waiting session.
    bool deliver(const QUrl &callback);
    Q_INVOKABLE void cancel();
    [[nodiscard]] bool waiting() const { return m_pending != 0; }

Q_SIGNALS:
    void waitingChanged();
    // An empty url: the session with this id was cancelled.
    void settled(quint64 id, const QUrl &url);

private:
    void settle(const QUrl &url);

    Opener m_opener;
    QTimer m_timeout;
    quint64 m_serial = 0;
    quint64 m_pending = 0;
    QString m_callbackHost;
};
