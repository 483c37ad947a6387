#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

// Where the session token lives: one secret per backend server. Nothing else keeps a copy.
class TokenStore
{
public:
    virtual ~TokenStore() = default;
    // The token stored for server; none when there is none or the keyring cannot be read.
    virtual QCoro::Task<std::optional<QString>> token(QString server) = 0;
    // Replaces the stored token; none deletes it. False when the keyring refused the change.
    virtual QCoro::Task<bool> setToken(std::optional<QString> token, QString server) = 0;
};

// The system keyring (Secret Service on Linux, the Keychain on macOS) through QtKeychain, with no
// plaintext fallback. The service name is the application identifier followed by ".session".
class KeychainTokenStore : public TokenStore
{
public:
    explicit KeychainTokenStore(QString service);
    QCoro::Task<std::optional<QString>> token(QString server) override;
    QCoro::Task<bool> setToken(std::optional<QString> token, QString server) override;

private:
    QString m_service;
};

// No keyring at all: never a token, and every change is refused. For clients that must never sign in or
// send a token (the design snapshots).
class NoTokenStore : public TokenStore
{
public:
    QCoro::Task<std::optional<QString>> token(QString) override { co_return std::nullopt; }
    QCoro::Task<bool> setToken(std::optional<QString>, QString) override { co_return false; }
};
