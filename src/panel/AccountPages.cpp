/*
 * Backs the account-related panel pages with values read from the AccountClient the panel
 * provides. AccountView tracks the panel and its client, funnels six of the client's signals into
 * a single changed() and gates network loads through mayFetch(). The page models derive their QML
 * lists and texts from what the client last published; their actions launch client coroutines
 * through quietly(), which logs std::exception failures instead of passing them on, except the
 * Google connect, which puts its error on the page.
 */
#include "AccountPages.h"

#include "PanelModel.h"
#include "account/AccountClient.h"
#include "account/AccountError.h"
#include "agent/PelloError.h"
#include "base/Logging.h"

#include <QCoreApplication>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {
// Errors of background loads are not shown: the page keeps what the client last published.
QCoro::Task<> quietly(QCoro::Task<> operation, const char *what)
{
    // Only std::exception and its subclasses are caught and logged; other thrown types escape this
    // wrapper.
    try {
        co_await std::move(operation);
    } catch (const std::exception &error) {
        qCInfo(lcPanel) << what << "failed:" << describeError(error);
    }
}
} // namespace

// ---- AccountView ----------------------------------------------------------------------------------------

void AccountView::setPanel(PanelModel *panel)
{
    if (m_panel == panel)
        return;
    // Disconnects the old client before switching so its signals no longer fire changed() here.
    if (m_account)
        disconnect(m_account, nullptr, this, nullptr);
    m_panel = panel;
    m_account = panel ? panel->account() : nullptr;
    if (m_account) {
        // Every listed client signal maps to the one changed() signal, so any client change makes
        // the page reread all its properties.
        for (auto signal :
             {&AccountClient::accountChanged, &AccountClient::limitsChanged, &AccountClient::usageChanged,
              &AccountClient::integrationsChanged, &AccountClient::tasksChanged, &AccountClient::resultsChanged})
            QObject::connect(m_account, signal, this, &AccountView::changed);
    }
    emit panelChanged();
    emit changed();
}

AccountClient *AccountView::account() const
{
    return m_account;
}

bool AccountView::signedIn() const
{
    return m_account && m_account->account().has_value();
}

bool AccountView::mayFetch() const
{
    // Snapshot mode suppresses loads, as does a missing panel or client.
    return m_account && m_panel && !m_panel->snapshotMode();
}

// ---- AccountPageModel -----------------------------------------------------------------------------------

QString AccountPageModel::accountTitle() const
{
    if (!signedIn())
        return {};
    const PelloAccount &shown = *account()->account();
    // Shows the name when the account has one, else the email; accountDetail then shows the email
    // only beside a name, so it never appears twice.
    return shown.name ? *shown.name : shown.email;
}

QString AccountPageModel::accountDetail() const
{
    if (!signedIn())
        return {};
    const PelloAccount &shown = *account()->account();
    return shown.name ? shown.email : QString();
}

QVariantList AccountPageModel::plans() const
{
    // Signed out, the empty plan id matches no column, so none is marked current.
    return planColumns(signedIn() ? account()->account()->plan : QString());
}

bool AccountPageModel::usageKnown() const
{
    return account() && account()->limits() && account()->usage();
}

QVariantList AccountPageModel::usageLines() const
{
    if (!usageKnown())
        return {};
    const PelloLimits &limits = *account()->limits();
    const PelloAccountUsage &usage = *account()->usage();
    const auto line = [](const QString &title, double used, double limit, const QString &unit) {
        return QVariantMap{{u"title"_s, title}, {u"used"_s, used}, {u"limit"_s, limit}, {u"unit"_s, unit}};
    };
    // Seconds are divided by 60 so talk and dictation compare with the minute limits; computer
    // actions carry no unit.
    return {line(tr("Gespräch"), usage.talkSeconds / 60, limits.talkMinutes, tr("Min.")),
            line(tr("Diktat"), usage.dictationSeconds / 60, limits.dictationMinutes, tr("Min.")),
            line(tr("Computer-Aktionen"), usage.computerActions, limits.computerActions, QString())};
}

void AccountPageModel::shown()
{
    // Refreshing needs both permission to fetch and a signed-in account; failures leave the last
    // published state.
    if (mayFetch() && signedIn())
        quietly(account()->refresh(), "account refresh");
}

void AccountPageModel::signOut()
{
    // Sign-out is not gated by mayFetch, so it runs in snapshot mode too.
    if (account())
        quietly(account()->signOut(), "sign-out");
}

void AccountPageModel::upgrade(const QString &plan)
{
    if (account() && panel())
        panel()->openUrl(account()->checkoutURL(plan));
}

QVariantList AccountPageModel::planColumns(const QString &plan)
{
    struct Plan
    {
        QString id;
        QString name;
        QString price;
        QStringList lines;
    };
    const Plan table[] = {
        {u"free"_s, tr("Free"), tr("0 $"), {tr("30 Min. Gespräch"), tr("60 Min. Diktat"), tr("50 Computer-Aktionen")}},
        {u"pro"_s,
         tr("Pro"),
         tr("20 $"),
         {tr("600 Min. Gespräch"), tr("Diktat unbegrenzt"), tr("Integrationen, 10 Aufgaben")}},
        {u"ultra"_s,
         tr("Ultra"),
         tr("60 $"),
         {tr("2.000 Min. Gespräch"), tr("10.000 Computer-Aktionen"), tr("Aufgaben unbegrenzt")}},
    };
    QVariantList columns;
    for (const Plan &entry : table) {
        // For plan "pro" only the second column gets current true; ids are compared exactly.
        columns.append(QVariantMap{{u"id"_s, entry.id},
                                   {u"name"_s, entry.name},
                                   {u"price"_s, entry.price},
                                   {u"lines"_s, entry.lines},
                                   {u"current"_s, entry.id == plan}});
    }
    return columns;
}

// ---- IntegrationsPageModel ------------------------------------------------------------------------------

std::optional<PelloIntegration> IntegrationsPageModel::google(const QList<PelloIntegration> &integrations)
{
    for (const PelloIntegration &integration : integrations) {
        // The first entry with provider google wins; later duplicates are ignored.
        if (integration.provider == u"google")
            return integration;
    }
    return std::nullopt;
}

QString IntegrationsPageModel::detailText(const std::optional<PelloIntegration> &google,
                                          const std::optional<PelloLimits> &limits)
{
    // Connected comes first; otherwise unknown limits or limits allowing integrations give the
    // offer text, and only known limits without integrations give the plan hint.
    if (google && google->connected)
        return tr("Verbunden. Pello kann Mails suchen, lesen und Entwürfe schreiben und Termine eintragen. "
                  "Senden fragt er vorher.");
    if (!limits || limits->integrations)
        return tr("Pello kann Mails suchen, lesen, Entwürfe schreiben und Termine eintragen.");
    return tr("Ab Pro. Pello kann dann Mails und Termine für dich erledigen.");
}

bool IntegrationsPageModel::connected() const
{
    if (!account())
        return false;
    const std::optional<PelloIntegration> entry = google(account()->integrations());
    return entry && entry->connected;
}

QString IntegrationsPageModel::detail() const
{
    if (!account())
        return detailText(std::nullopt, std::nullopt);
    return detailText(google(account()->integrations()), account()->limits());
}

QString IntegrationsPageModel::buttonTitle() const
{
    if (connected())
        return tr("Trennen");
    return m_busy ? tr("Verbinde …") : tr("Verbinden");
}

QString IntegrationsPageModel::buttonKind() const
{
    return connected() ? u"destructive"_s : u"primary"_s;
}

bool IntegrationsPageModel::buttonEnabled() const
{
    // A connected account stays enabled so it can be disconnected.
    if (connected() || !account())
        return true;
    // Until the limits are loaded the plan is not known, so connecting stays possible.
    const std::optional<PelloLimits> &limits = account()->limits();
    return !limits || limits->integrations;
}

void IntegrationsPageModel::shown()
{
    // Signed in or not: without a stored token the client returns at once.
    if (mayFetch())
        quietly(account()->loadIntegrations(), "integrations load");
}

void IntegrationsPageModel::press()
{
    if (!account())
        return;
    // Disconnecting needs no busy state; connecting is refused when the plan forbids it, and
    // otherwise marks the page busy before the coroutine starts.
    if (connected()) {
        quietly(account()->disconnectGoogle(), "Google disconnect");
        return;
    }
    if (!buttonEnabled())
        return;
    setBusy(true);
    // Guarded pointers let the coroutine notice that the page or client was destroyed while it
    // waited.
    connectGoogle(QPointer<IntegrationsPageModel>(this), QPointer<AccountClient>(account()));
}

QCoro::Task<> IntegrationsPageModel::connectGoogle(QPointer<IntegrationsPageModel> page,
                                                   QPointer<AccountClient> account)
{
    QString error;
    try {
        // A client gone before the call is reported through the same error path as a failed
        // request.
        if (!account)
            throw AccountError::http(0);
        co_await account->connectGoogle();
    } catch (...) {
        // Catches any exception type and turns it into text for the page.
        error = describeError(std::current_exception());
    }
    // The page may have gone while the browser was open.
    if (!page)
        co_return;
    // A later success leaves an earlier error standing until the page is shown anew.
    if (!error.isEmpty())
        page->setError(error);
    // Busy is cleared on success and on failure alike.
    page->setBusy(false);
}

void IntegrationsPageModel::setBusy(bool busy)
{
    // setBusy and setError emit changed() only for a real change.
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit changed();
}

void IntegrationsPageModel::setError(const QString &error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit changed();
}

// ---- TasksPageModel -------------------------------------------------------------------------------------

QString TasksPageModel::emptyText() const
{
    // No empty text while tasks exist; otherwise it depends on sign-in.
    if (account() && !account()->tasks().isEmpty())
        return {};
    return signedIn() ? tr("Noch keine Aufgaben.") : tr("Melde dich an, um Aufgaben zu nutzen.");
}

QVariantList TasksPageModel::tasks() const
{
    QVariantList list;
    if (!account())
        return list;
    for (const PelloTask &task : account()->tasks()) {
        list.append(QVariantMap{{u"id"_s, task.id},
                                {u"title"_s, task.title},
                                {u"scheduleText"_s, task.scheduleText},
                                {u"enabled"_s, task.enabled}});
    }
    return list;
}

QVariantList TasksPageModel::results() const
{
    QVariantList list;
    if (!account())
        return list;
    for (const PelloTaskResult &result :
         account()->results().first(std::min<qsizetype>(shownResults, account()->results().size())))
        list.append(QVariantMap{{u"taskTitle"_s, result.taskTitle}, {u"text"_s, result.text}});
    return list;
}

void TasksPageModel::shown()
{
    if (mayFetch())
        quietly(account()->loadTasks(), "tasks load");
}

void TasksPageModel::setEnabled(const QString &id, bool enabled)
{
    // An unknown id finds no task and nothing is sent; remove behaves the same.
    if (const std::optional<PelloTask> found = task(id))
        quietly(account()->setTask(*found, enabled), "task switch");
}

void TasksPageModel::remove(const QString &id)
{
    if (const std::optional<PelloTask> found = task(id))
        quietly(account()->deleteTask(*found), "task delete");
}

std::optional<PelloTask> TasksPageModel::task(const QString &id) const
{
    if (!account())
        return std::nullopt;
    for (const PelloTask &task : account()->tasks()) {
        if (task.id == id)
            return task;
    }
    return std::nullopt;
}
