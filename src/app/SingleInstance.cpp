/*
 * Keeps one running process per user through a local socket whose path joins the runtime
 * directory, the bundle id and the user id. claim first tries to send this start's arguments to a
 * running instance as one JSON array line. If nobody answers, it removes a stale socket file and
 * listens. Each incoming connection is buffered until its first newline, parsed, and reported
 * through argumentsReceived, after which the server side hangs up.
 */
#include "SingleInstance.h"

#include "base/BuildConfig.h"
#include "base/Logging.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// Each of the up to three blocking waits in sendToRunning gets 500 ms, so a stuck peer delays
// startup by at most about 1.5 s.
constexpr int connectTimeoutMs = 500;
// A connection that has buffered more than 64 KiB without a newline is aborted.
constexpr qint64 maxMessageBytes = 64 * 1024;
} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject *parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath()
{
    // RuntimeLocation can be empty, in which case the temp directory is used.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    // Including getuid makes the socket per user; for uid 1000 the name is "<bundleId>-1000.sock".
    return QDir(dir).filePath(u"%1-%2.sock"_s.arg(QString::fromLatin1(pello::build::bundleId)).arg(getuid()));
}

bool SingleInstance::claim(const QStringList &arguments)
{
    // A delivered message means another instance handles the start, so false tells the caller not
    // to continue.
    if (sendToRunning(arguments))
        return false;
    // Nobody answered: whatever socket file is left belongs to a process that is gone.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    // UserAccessOption limits who may connect to the user who owns the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        qCWarning(lcApp) << "single-instance socket unavailable:" << m_server->errorString();
        // Still returns true: the app runs, but later starts cannot hand their arguments to it.
        return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

bool SingleInstance::sendToRunning(const QStringList &arguments)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(connectTimeoutMs))
        return false;
    // Compact JSON contains no raw newline, because newlines inside strings are escaped, so the
    // appended '\n' marks the end of the message without ambiguity.
    QByteArray message = QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    message.append('\n');
    socket.write(message);
    // A write that does not finish in time counts as not delivered, so claim goes on as if no
    // instance ran.
    if (!socket.waitForBytesWritten(connectTimeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(connectTimeoutMs);
    return true;
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // The buffer and done flag are shared by this socket's two handlers, so whichever runs
        // first parses the message and the other sees done.
        auto buffer = std::make_shared<QByteArray>();
        auto done = std::make_shared<bool>(false);
        auto finish = [this, socket, buffer, done] {
            const qsizetype end = buffer->indexOf('\n');
            // Returns true once handled, so readyRead does not abort a finished socket; it returns
            // false while no newline has arrived.
            if (*done || end < 0)
                return *done;
            *done = true;
            const QJsonDocument document = QJsonDocument::fromJson(buffer->left(end));
            QStringList arguments;
            // Non-string elements are skipped; for example, ["--open",3] yields just --open. A
            // document that is not an array iterates as empty.
            for (const QJsonValue &value : document.array()) {
                if (value.isString())
                    arguments.append(value.toString());
            }
            if (!document.isArray())
                qCWarning(lcApp) << "ignored a malformed message from a second start";
            else
                Q_EMIT argumentsReceived(arguments);
            socket->disconnectFromServer();
            return true;
        };
        connect(socket, &QLocalSocket::readyRead, this, [socket, buffer, finish] {
            buffer->append(socket->readAll());
            // Aborts only when no complete line has arrived yet and the buffer is past the limit.
            if (!finish() && buffer->size() > maxMessageBytes)
                socket->abort();
        });
        // The sender may hang up before its bytes were read.
        connect(socket, &QLocalSocket::disconnected, this, [socket, buffer, finish] {
            // A final readAll picks up bytes that arrived along with the hangup, so a message is
            // still parsed when the sender closes first.
            buffer->append(socket->readAll());
            finish();
            socket->deleteLater();
        });
    }
}
