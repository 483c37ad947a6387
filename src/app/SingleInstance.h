#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

// Keeps Pello to one process per user: a later start hands its arguments (such as a sign-in
// callback URL) to the running instance over a user-only local socket and exits.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the running instance; false when the arguments
    // were delivered to another one.
    bool claim(const QStringList &arguments);

    [[nodiscard]] static QString defaultSocketPath();

Q_SIGNALS:
    // Arguments of a later start (never logged: they may carry sign-in codes).
    void argumentsReceived(const QStringList &arguments);

private:
    bool sendToRunning(const QStringList &arguments);
    void acceptConnection();

    QString m_socketPath;
    QLocalServer *m_server = nullptr;
};
