/*
 * Runs Python helper processes for tests, each writing one JSON object per line on stdout.
 * JsonLinesProcess collects those lines as events; start waits for a "ready" event that carries
 * the port, and waitFor hands out each event at most once. Backend builds the server's command
 * line and sends HTTPS requests that trust the test CA, including the test-only fault and plan
 * endpoints. SmtpSink reads sign-in codes from captured mail, and Browser runs a sign-in script
 * without waiting for a ready event.
 */
#include "BackendRig.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace rig {

JsonLinesProcess::~JsonLinesProcess()
{
    // Stops the helper when the owner goes out of scope, including after a failed test.
    stop();
}

bool JsonLinesProcess::launch(const QString &program, const QStringList &arguments,
                              const QProcessEnvironment &environment)
{
    // The handlers use the process as their context, so they are disconnected when the process
    // object is destroyed.
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { read(); });
    QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
                     [this] { m_stderr += m_process.readAllStandardError(); });
    QProcessEnvironment env = environment;
    // Python then flushes every line as it is written, so events arrive at once instead of when an
    // output buffer fills.
    env.insert(u"PYTHONUNBUFFERED"_s, u"1"_s);
    m_process.setProcessEnvironment(env);
    // stdin stays a pipe: the helpers stop by themselves when it closes (a crashed test leaves nothing behind).
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(5000)) {
        m_error = u"cannot run %1: %2"_s.arg(program, m_process.errorString());
        return false;
    }
    return true;
}

bool JsonLinesProcess::send(const QByteArray &line)
{
    // write returns the number of bytes queued; the call succeeds only if the whole line and its
    // newline were queued, so "{}" must give 3.
    return m_process.state() == QProcess::Running && m_process.write(line + '\n') == line.size() + 1;
}

bool JsonLinesProcess::start(const QString &program, const QStringList &arguments, std::chrono::milliseconds timeout)
{
    if (!launch(program, arguments))
        return false;
    // An empty match accepts the first unclaimed "ready" event.
    const std::optional<QJsonObject> ready = waitFor(u"ready"_s, {}, timeout);
    if (!ready) {
        // The last 3000 bytes of stderr are enough for a Python traceback without flooding the
        // test log; argument 0 is the script's path.
        m_error = u"%1 did not get ready:\n%2"_s.arg(arguments.value(0), QString::fromUtf8(m_stderr.right(3000)));
        return false;
    }
    m_port = quint16(ready->value(u"port"_s).toInt());
    // A missing or zero port counts as a failed start.
    return m_port != 0;
}

void JsonLinesProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Closing stdin lets the helper exit by itself. It gets 5 s, and is killed only if it has not
    // exited by then.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

void JsonLinesProcess::read()
{
    // A line that is not yet complete stays in m_buffer until its newline arrives.
    m_buffer += m_process.readAllStandardOutput();
    qsizetype newline;
    while ((newline = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(newline);
        m_buffer.remove(0, newline + 1);
        const QJsonDocument document = QJsonDocument::fromJson(line);
        // Lines that are not JSON objects are skipped, such as stray prints.
        if (!document.isObject())
            continue;
        m_events.append(document.object());
        // m_taken has one entry for each event, so a claimed event is never returned again.
        m_taken.append(false);
    }
}

std::optional<QJsonObject> JsonLinesProcess::waitFor(const QString &name,
                                                     const std::function<bool(const QJsonObject &)> &match,
                                                     std::chrono::milliseconds timeout)
{
    std::optional<QJsonObject> found;
    auto take = [&] {
        for (qsizetype i = 0; i < m_events.size(); ++i) {
            if (m_taken[i] || m_events[i].value(u"event"_s).toString() != name || (match && !match(m_events[i])))
                continue;
            m_taken[i] = true;
            found = m_events[i];
            return true;
        }
        return false;
    };
    (void)QTest::qWaitFor([&] { return take() || m_process.state() == QProcess::NotRunning; }, int(timeout.count()));
    if (!found)
        take();
    return found;
}

bool SmtpSink::start()
{
    return JsonLinesProcess::start(
        QStringLiteral(PELLO_AGENT_PYTHON),
        {QStringLiteral(PELLO_SOURCE_DIR "/tools/backend/smtp_sink.py"), u"--port"_s, u"0"_s});
}

QString SmtpSink::waitForCode(const QString &to, std::chrono::milliseconds timeout)
{
    const std::optional<QJsonObject> mail = waitFor(
        u"mail"_s,
        [to](const QJsonObject &mail) {
            const QJsonArray recipients = mail.value(u"to"_s).toArray();
            return std::any_of(recipients.begin(), recipients.end(), [&](const QJsonValue &recipient) {
                return recipient.toString().compare(to, Qt::CaseInsensitive) == 0;
            });
        },
        timeout);
    if (!mail)
        return {};
    // Word boundaries allow exactly six digits: "code 123456." gives "123456", while a seven-digit
    // number does not match. Returns an empty string when no mail arrives or no code is found.
    static const QRegularExpression code(u"\\b(\\d{6})\\b"_s);
    return code.match(mail->value(u"body"_s).toString()).captured(1);
}

QString Backend::caFile()
{
    // The environment variable overrides the directory set at build time; the server's certificate
    // and key are read from the same folder.
    const QString dir = qEnvironmentVariable("PELLO_BACKEND_TLS_DIR", QStringLiteral(PELLO_BACKEND_TLS_DIR));
    return dir + u"/ca.pem"_s;
}

bool Backend::start(const Options &options)
{
    const QString tls = QFileInfo(caFile()).absolutePath();
    // Port 0 is given on the command line, and start then reads the actual port from the "ready"
    // event.
    QStringList arguments{QStringLiteral(PELLO_SOURCE_DIR "/tools/backend/server.py"),
                          u"--db"_s,
                          m_dir.filePath(u"backend.sqlite3"_s),
                          u"--cert"_s,
                          tls + u"/server.pem"_s,
                          u"--key"_s,
                          tls + u"/server.key"_s,
                          u"--port"_s,
                          u"0"_s};
    if (options.testFaults)
        arguments << u"--test-faults"_s;
    if (options.smtpPort)
        arguments << u"--smtp"_s << u"127.0.0.1:%1"_s.arg(*options.smtpPort);
    if (options.liveKit) {
        // The secret goes through a file, never the command line.
        QFile secret(m_dir.filePath(u"livekit-secret"_s));
        // If the secret cannot be written, the call returns before any process starts.
        if (!secret.open(QIODevice::WriteOnly) || secret.write(options.liveKit->secret.toUtf8()) < 0)
            return false;
        secret.close();
        arguments << u"--livekit-url"_s << options.liveKit->url << u"--livekit-key"_s << options.liveKit->key
                  << u"--livekit-secret-file"_s << secret.fileName();
    }
    if (options.demoAgent)
        arguments << u"--spawn-agent"_s;
    // Extra arguments come last, after all the arguments built from the options.
    arguments << options.extraArguments;
    return JsonLinesProcess::start(QStringLiteral(PELLO_AGENT_PYTHON), arguments);
}

QUrl Backend::origin() const
{
    return QUrl(u"https://127.0.0.1:%1"_s.arg(port()));
}

namespace {
// One request to the backend, trusting its own CA; the status and the parsed answer.
std::pair<int, QJsonValue> call(const QUrl &url, const QByteArray &method, const QJsonObject &body,
                                const QString &token = {})
{
    // Each call uses its own network manager and waits up to 10 s while processing events. A
    // timeout returns status 0 with an empty value; the reply is owned by the unique_ptr.
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(Backend::caFile());
    request.setSslConfiguration(tls);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(
        request, method, body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact)));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
        return {0, {}};
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    // A body that is not JSON yields an empty object.
    return {status, document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object())};
}

bool succeeded(const std::pair<int, QJsonValue> &answer)
{
    return answer.first >= 200 && answer.first < 300;
}
} // namespace

QJsonValue Backend::request(const QByteArray &method, const QString &path, const QJsonObject &body,
                            const QString &token)
{
    return call(origin().resolved(QUrl(path)), method, body, token).second;
}

bool Backend::fault(const QString &path, int status, const QByteArray &body, const QString &contentType, bool hang,
                    int times)
{
    QJsonObject fault{{u"path"_s, path},
                      {u"status"_s, status},
                      {u"body"_s, QString::fromUtf8(body)},
                      {u"hang"_s, hang},
                      {u"times"_s, times}};
    // content_type is sent only when it is given, so the server's own default applies otherwise.
    if (!contentType.isEmpty())
        fault.insert(u"content_type"_s, contentType);
    return succeeded(call(origin().resolved(QUrl(u"/__test__/fault"_s)), "POST", fault));
}

bool Backend::clearFaults()
{
    return succeeded(call(origin().resolved(QUrl(u"/__test__/faults"_s)), "DELETE", {}));
}

bool Backend::setPlan(const QString &email, const QString &plan)
{
    return succeeded(
        call(origin().resolved(QUrl(u"/__test__/plan"_s)), "POST", {{u"email"_s, email}, {u"plan"_s, plan}}));
}

bool Browser::available()
{
    // Only the presence of a chromium executable on PATH is checked.
    return !QStandardPaths::findExecutable(u"chromium"_s).isEmpty();
}

bool Browser::open(const QUrl &start, const Options &options)
{
    QStringList arguments{QStringLiteral(PELLO_SOURCE_DIR "/tests/support/browser_signin.py"),
                          start.toString(QUrl::FullyEncoded),
                          u"--handler"_s,
                          options.handlerEntry,
                          u"--trust-cert"_s,
                          QFileInfo(Backend::caFile()).absolutePath() + u"/server.pem"_s};
    if (!options.press.isEmpty())
        arguments << u"--press"_s << options.press;
    if (!options.email.isEmpty())
        arguments << u"--email"_s << options.email;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The handler's folder comes before the existing PATH, so its entry is found ahead of any
    // installed one.
    if (!options.handlerPath.isEmpty())
        env.insert(u"PATH"_s, options.handlerPath + u':' + env.value(u"PATH"_s));
    // The handler starts as it would from the desktop, not on a test's headless platform.
    if (env.contains(u"DISPLAY"_s))
        env.remove(u"QT_QPA_PLATFORM"_s);
    // Unlike start, this only launches the script and does not wait for a "ready" event.
    return launch(QStringLiteral(PELLO_AGENT_PYTHON), arguments, env);
}

} // namespace rig
