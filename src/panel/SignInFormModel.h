#pragma once

#include "account/AccountClient.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The sign-in form: an e-mail step, a code step and Google. Its fields live as long as the form is shown;
// one request runs at a time, and every failure ends up as the error line's German text.
class SignInFormModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AccountClient *account READ account WRITE setAccount NOTIFY accountChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(bool codeSent READ codeSent NOTIFY codeSentChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // Empty: no error.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString sendTitle READ sendTitle NOTIFY busyChanged)
    Q_PROPERTY(QString verifyTitle READ verifyTitle NOTIFY busyChanged)
    Q_PROPERTY(QString sentText READ sentText NOTIFY emailChanged)
    // A browser sign-in is waiting for the user: the form offers to cancel it.
    Q_PROPERTY(bool waitingForBrowser READ waitingForBrowser NOTIFY waitingForBrowserChanged)

public:
    using QObject::QObject;

    [[nodiscard]] AccountClient *account() const { return m_account; }
    void setAccount(AccountClient *account);
    [[nodiscard]] QString email() const { return m_email; }
    void setEmail(const QString &email);
    [[nodiscard]] QString code() const { return m_code; }
    void setCode(const QString &code);
    [[nodiscard]] bool codeSent() const { return m_codeSent; }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QString sendTitle() const;
    [[nodiscard]] QString verifyTitle() const;
    [[nodiscard]] QString sentText() const;
    [[nodiscard]] bool waitingForBrowser() const;

    // Asks for a code for the typed address; an address without "@" is refused before anything is sent.
    Q_INVOKABLE void sendCode();
    // Signs in with the typed code's digits; anything but six of them is refused before anything is sent.
    Q_INVOKABLE void verify();
    Q_INVOKABLE void signInWithGoogle();
    // Back to the e-mail step; the address stays, the code is cleared.
    Q_INVOKABLE void otherEmail();
    Q_INVOKABLE void cancelBrowser();

    // Spaces and tabs removed from both ends; line breaks stay.
    [[nodiscard]] static QString trimmedEmail(const QString &email);
    // The digits of a typed code, in order: " 123-456 " gives "123456".
    [[nodiscard]] static QString codeDigits(const QString &code);

signals:
    void accountChanged();
    void emailChanged();
    void codeChanged();
    void codeSentChanged();
    void busyChanged();
    void errorChanged();
    void waitingForBrowserChanged();

private:
    enum class OnSuccess { Nothing, ShowCodeStep };

    // Starts `operation` unless a request is running; `busy` holds until it has ended.
    void run(const std::function<QCoro::Task<>(AccountClient &)> &operation, OnSuccess onSuccess);
    static QCoro::Task<> awaitOperation(QPointer<SignInFormModel> form, QCoro::Task<> operation, OnSuccess onSuccess);
    void finish(const QString &error, OnSuccess onSuccess);
    void setBusy(bool busy);
    void setError(const QString &error);
    void setCodeSent(bool sent);

    QPointer<AccountClient> m_account;
    QString m_email;
    QString m_code;
    bool m_codeSent = false;
    bool m_busy = false;
    QString m_error;
};
