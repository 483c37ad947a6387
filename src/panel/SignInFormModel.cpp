/*
 * Drives the email-code and Google sign-in form. The setters hold the typed email and code.
 * sendCode() and verify() check the input locally and report problems through error. Every backend
 * call goes through run(), which marks the form busy, clears the error and hands the account's
 * task to a coroutine. finish() then updates codeSent, error and busy, in that order. Only one
 * request runs at a time. waitingForBrowser mirrors the account client's web sign-in state.
 */
#include "SignInFormModel.h"

#include "account/AccountClient.h"
#include "account/AccountError.h"
#include "agent/PelloError.h"

using namespace Qt::StringLiterals;

void SignInFormModel::setAccount(AccountClient *account)
{
    if (m_account == account)
        return;
    if (m_account)
        disconnect(m_account, nullptr, this, nullptr);
    m_account = account;
    if (m_account)
        connect(m_account, &AccountClient::webSignInWaitingChanged, this, &SignInFormModel::waitingForBrowserChanged);
    emit accountChanged();
    // waitingForBrowser is read from the client, so swapping clients can change it.
    emit waitingForBrowserChanged();
}

void SignInFormModel::setEmail(const QString &email)
{
    if (m_email == email)
        return;
    m_email = email;
    emit emailChanged();
}

void SignInFormModel::setCode(const QString &code)
{
    if (m_code == code)
        return;
    m_code = code;
    emit codeChanged();
}

QString SignInFormModel::sendTitle() const
{
    return m_busy ? tr("Sende …") : tr("Code per E-Mail schicken");
}

QString SignInFormModel::verifyTitle() const
{
    return m_busy ? tr("Prüfe …") : tr("Anmelden");
}

QString SignInFormModel::sentText() const
{
    return tr("Code an %1 geschickt.").arg(trimmedEmail(m_email));
}

bool SignInFormModel::waitingForBrowser() const
{
    return m_account && m_account->webSignInWaiting();
}

void SignInFormModel::sendCode()
{
    const QString email = trimmedEmail(m_email);
    // The only local check is an '@' in the trimmed address.
    if (!email.contains(u'@')) {
        setError(tr("Bitte eine gültige E-Mail-Adresse."));
        return;
    }
    run([email](AccountClient &account) { return account.startEmailLogin(email); }, OnSuccess::ShowCodeStep);
}

void SignInFormModel::verify()
{
    const QString digits = codeDigits(m_code);
    // Non-digits are dropped first, so "123 456" and "123-456" both pass as "123456".
    if (digits.size() != 6) {
        setError(tr("Der Code hat 6 Ziffern."));
        return;
    }
    const QString email = trimmedEmail(m_email);
    run([email, digits](AccountClient &account) { return account.verifyEmail(email, digits); }, OnSuccess::Nothing);
}

void SignInFormModel::signInWithGoogle()
{
    run([](AccountClient &account) { return account.signInWithGoogle(); }, OnSuccess::Nothing);
}

void SignInFormModel::otherEmail()
{
    // Goes back to the email step with the code cleared. The typed email is kept.
    setCodeSent(false);
    setCode(QString());
}

void SignInFormModel::cancelBrowser()
{
    if (m_account)
        m_account->cancelWebSignIn();
}

QString SignInFormModel::trimmedEmail(const QString &email)
{
    // Blanks are tabs and Unicode space separators, such as a no-break space. Line breaks are not
    // stripped.
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = email.size();
    while (begin < end && blank(email.at(begin)))
        ++begin;
    while (end > begin && blank(email.at(end - 1)))
        --end;
    return email.mid(begin, end - begin);
}

QString SignInFormModel::codeDigits(const QString &code)
{
    QString digits;
    for (QChar c : code) {
        // Decimal digits of any script count as their value; the backend expects ASCII.
        if (c.isDigit())
            digits.append(QChar(u'0' + c.digitValue()));
    }
    return digits;
}

void SignInFormModel::run(const std::function<QCoro::Task<>(AccountClient &)> &operation, OnSuccess onSuccess)
{
    // A second request while one is running is dropped without an error.
    if (m_busy)
        return;
    setBusy(true);
    setError(QString());
    if (!m_account) {
        // Without a client, the form finishes at once with the generic error, so it leaves the
        // busy state.
        finish(AccountError::http(0).description(), onSuccess);
        return;
    }
    // The operation starts on the client here. The coroutine keeps only a guarded pointer to the
    // form.
    awaitOperation(QPointer<SignInFormModel>(this), operation(*m_account), onSuccess);
}

QCoro::Task<> SignInFormModel::awaitOperation(QPointer<SignInFormModel> form, QCoro::Task<> operation,
                                              OnSuccess onSuccess)
{
    QString error;
    try {
        co_await std::move(operation);
    } catch (...) {
        error = describeError(std::current_exception());
        if (error.isEmpty())
            error = AccountError::http(0).description(); // a failure must not read as success
    }
    // The form may have gone with its page while the request ran.
    if (form)
        form->finish(error, onSuccess);
}

void SignInFormModel::finish(const QString &error, OnSuccess onSuccess)
{
    // Only a successful send moves to the code step. A successful verify or Google sign-in leaves
    // the form as it is.
    if (error.isEmpty() && onSuccess == OnSuccess::ShowCodeStep)
        setCodeSent(true);
    // The error is set before busy clears, so it is in place by the time busy falls.
    setError(error);
    setBusy(false);
}

void SignInFormModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void SignInFormModel::setError(const QString &error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}

void SignInFormModel::setCodeSent(bool sent)
{
    if (m_codeSent == sent)
        return;
    m_codeSent = sent;
    emit codeSentChanged();
}
