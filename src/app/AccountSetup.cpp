// The account client and what hangs off it: the backend chosen at run time, the system keyring, the
// browser sign-in hand-over and the task results the notch shows.
#include "AppDelegate.h"

#include "RequestTargets.h"
#include "account/AccountClient.h"
#include "account/BackendOrigin.h"
#include "account/TokenStore.h"
#include "account/WebAuthSession.h"
#include "agent/PelloError.h"
#include "base/BuildConfig.h"
#include "base/Logging.h"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QPointer>

using namespace std::chrono_literals;

namespace {
// The account's task results as the notch's results source.
class AccountTaskResults : public TaskResults
{
public:
    // Keeps only a reference to the account client, so that client must outlive this adapter.
    explicit AccountTaskResults(AccountClient &account)
        : m_account(account)
    {
    }
    QCoro::Task<QList<TaskResult>> newResults() override
    {
        // Any exception from the account's newResults is not caught here and passes to whoever
        // awaits this task.
        const QList<PelloTaskResult> fresh = co_await m_account.newResults();
        QList<TaskResult> results;
        results.reserve(fresh.size());
        // Only the title and text of each result are kept, in the same order. An empty batch gives
        // an empty list.
        for (const PelloTaskResult &result : fresh)
            results.append(TaskResult{result.taskTitle, result.text});
        co_return results;
    }

private:
    AccountClient &m_account;
};

QCoro::Task<> refreshQuietly(QPointer<AccountClient> account)
{
    // The QPointer is checked once, before the await. A client destroyed before this point makes
    // the refresh a no-op.
    if (!account)
        co_return;
    try {
        co_await account->refresh();
    } catch (const std::exception &error) {
        // A failed refresh is only logged at info level and swallowed, so the caller never sees
        // it.
        qCInfo(lcAccount) << "account refresh failed:" << describeError(error);
    }
}
} // namespace

bool AppDelegate::openInBrowser(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

void AppDelegate::createAccount()
{
    const BackendOrigin chosen = BackendOrigin::fromEnvironment();
    // An unusable environment setting is logged and shown for 12 seconds, but setup goes on with
    // whatever origin and authorities were parsed.
    if (!chosen.error.isEmpty()) {
        qCWarning(lcAccount).noquote() << chosen.error;
        showNotice(tr("Eigener Server"), chosen.error, 12s);
    }
    if (chosen.origin) {
        qCInfo(lcAccount).noquote() << "backend chosen at run time:" << chosen.origin->toString();
        m_settings->setApiOverride(*chosen.origin);
    }
    // A token store injected through the services is kept. Only a missing one is replaced by a
    // keychain store named after the bundle id plus ".session".
    if (!m_services.tokens)
        m_services.tokens = std::make_unique<KeychainTokenStore>(QString::fromLatin1(pello::build::bundleId)
                                                                 + QStringLiteral(".session"));
    m_network = std::make_unique<QNetworkAccessManager>();
    m_webAuth = std::make_unique<WebAuthSession>(&AppDelegate::openInBrowser);
    m_webAuth->setTimeout(m_options.webSignInTimeout);
    m_account = std::make_unique<AccountClient>(*m_settings, *m_services.tokens, *m_network, *m_webAuth);
    // The extra certificate authorities from the environment are applied whether or not an origin
    // was chosen.
    m_account->setExtraCertificateAuthorities(chosen.authorities);
    // An injected results source wins, and then no account adapter is created. Otherwise the
    // adapter is owned here and polled through m_taskResults.
    if (!m_taskResults) {
        m_accountResults = std::make_unique<AccountTaskResults>(*m_account);
        m_taskResults = m_accountResults.get();
    }
}

void AppDelegate::refreshAccount()
{
    // The returned task is not awaited: the refresh runs on its own, and its failures end in
    // refreshQuietly's log line.
    refreshQuietly(m_account.get());
}
