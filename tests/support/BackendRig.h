#pragma once

#include "LiveKitRig.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

// The local account backend (tools/backend) over real TLS on loopback, and an SMTP sink that
// receives its mails, for tests of the account against the real server.
namespace rig {

// A helper process that reports on stdout in JSON lines; the first "ready" event carries its port.
class JsonLinesProcess
{
public:
    JsonLinesProcess() = default;
    ~JsonLinesProcess();
    JsonLinesProcess(const JsonLinesProcess &) = delete;
    JsonLinesProcess &operator=(const JsonLinesProcess &) = delete;

    bool start(const QString &program, const QStringList &arguments, std::chrono::milliseconds timeout = 20s);
    // Starts it without waiting for "ready".
    bool launch(const QString &program, const QStringList &arguments,
                const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    // One line to its stdin.
    bool send(const QByteArray &line);
    void stop();
    // The first event named `name` (and matching `match`) not yet taken, waiting for it; none on timeout.
    std::optional<QJsonObject> waitFor(const QString &name, const std::function<bool(const QJsonObject &)> &match = {},
                                       std::chrono::milliseconds timeout = 15s);
    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] QByteArray stderrLog() const { return m_stderr; }
    [[nodiscard]] QString errorString() const { return m_error; }

private:
    void read();

    QProcess m_process;
    QByteArray m_buffer;
    QByteArray m_stderr;
    QList<QJsonObject> m_events;
    QList<bool> m_taken;
    quint16 m_port = 0;
    QString m_error;
};

// Receives every mail sent to 127.0.0.1:<port>.
class SmtpSink : public JsonLinesProcess
{
public:
    bool start();
    // The six-digit code of the next mail to `to`; empty on timeout.
    QString waitForCode(const QString &to, std::chrono::milliseconds timeout = 15s);
};

class Backend : public JsonLinesProcess
{
public:
    struct Options
    {
        std::optional<quint16> smtpPort;
        std::optional<ServerInfo> liveKit;
        bool demoAgent = false;
        bool testFaults = true;
        QStringList extraArguments;
    };

    bool start(const Options &options);
    [[nodiscard]] QUrl origin() const; // https://127.0.0.1:<port>
    // The certificate authority that signed the backend's certificate (PEM file).
    [[nodiscard]] static QString caFile();
    // Makes `path` answer with status and body (or hang) for the next `times` requests.
    bool fault(const QString &path, int status, const QByteArray &body, const QString &contentType = {},
               bool hang = false, int times = 1);
    bool clearFaults();
    bool setPlan(const QString &email, const QString &plan);
    // One request to the backend (as the user of `token`, when given): the parsed answer, or undefined.
    QJsonValue request(const QByteArray &method, const QString &path, const QJsonObject &body = {},
                       const QString &token = {});

private:
    QTemporaryDir m_dir;
};

// Debian's chromium, headless, on one of the backend's start pages (tests/support/browser_signin.py): it
// presses what it is told and hands the "tarvopello:" URL the page sends it to over to the scheme handler of
// a desktop entry, as the desktop would. Events: "ready", "page", "callback", "handed_over", "error".
class Browser : public JsonLinesProcess
{
public:
    struct Options
    {
        QString press; // "allow", "deny" or "back"; empty: wait for press()
        QString email; // typed into the page's e-mail field first
        QString handlerEntry; // the desktop entry whose Exec line takes the URL
        QString handlerPath; // put first in PATH, where that Exec line finds its program
    };

    // Debian's chromium is there.
    [[nodiscard]] static bool available();
    // Starts the browser on `start` and returns at once; the rest shows in the events.
    bool open(const QUrl &start, const Options &options);
    bool press(const QString &what) { return send(what.toUtf8()); }
};

} // namespace rig
