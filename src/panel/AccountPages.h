#pragma once

#include "PanelModel.h"
#include "account/AccountClient.h"
#include "account/AccountRecords.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What a settings page that shows the backend account shares: the panel it is shown in, the account
// client it reads (none without a backend), and one signal for every change of the client's records.
class AccountView : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(PanelModel *panel READ panel WRITE setPanel NOTIFY panelChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)

public:
    using QObject::QObject;

    [[nodiscard]] PanelModel *panel() const { return m_panel; }
    void setPanel(PanelModel *panel);
    [[nodiscard]] AccountClient *account() const;
    [[nodiscard]] bool signedIn() const;

signals:
    void panelChanged();
    // Something the page shows may have changed.
    void changed();

protected:
    // Fetches only for a live panel: the design snapshots draw the records they were given.
    [[nodiscard]] bool mayFetch() const;

private:
    QPointer<PanelModel> m_panel;
    QPointer<AccountClient> m_account;
};

// "Konto & Plan": who is signed in, the plan with the upgrade columns, and this month's usage.
class AccountPageModel : public AccountView
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString accountTitle READ accountTitle NOTIFY changed)
    Q_PROPERTY(QString accountDetail READ accountDetail NOTIFY changed)
    Q_PROPERTY(QVariantList plans READ plans NOTIFY changed)
    Q_PROPERTY(bool usageKnown READ usageKnown NOTIFY changed)
    Q_PROPERTY(QVariantList usageLines READ usageLines NOTIFY changed)

public:
    using AccountView::AccountView;

    // The name when the account has one, else the e-mail address; the detail is the address under a name.
    [[nodiscard]] QString accountTitle() const;
    [[nodiscard]] QString accountDetail() const;
    // The plan columns for the account's plan (see planColumns).
    [[nodiscard]] QVariantList plans() const;
    // Limits and usage both loaded.
    [[nodiscard]] bool usageKnown() const;
    // {title, used, limit, unit} for conversation, dictation and computer actions.
    [[nodiscard]] QVariantList usageLines() const;

    // The signed-in page appeared: fetch the account afresh, quietly.
    Q_INVOKABLE void shown();
    Q_INVOKABLE void signOut();
    // Opens the upgrade page for `plan` in the browser.
    Q_INVOKABLE void upgrade(const QString &plan);

    // The three plans, each {id, name, price, lines, current}; `current` marks the one equal to `plan`, so an
    // unknown plan marks none.
    [[nodiscard]] static QVariantList planColumns(const QString &plan);
};

// "Integrationen": Google's mail and calendar, connected or not, and what the plan allows.
class IntegrationsPageModel : public AccountView
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    // "Trennen" (destructive) when connected, else "Verbinden" (primary).
    Q_PROPERTY(QString buttonTitle READ buttonTitle NOTIFY changed)
    Q_PROPERTY(QString buttonKind READ buttonKind NOTIFY changed)
    Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // Empty: no error.
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    using AccountView::AccountView;

    [[nodiscard]] bool connected() const;
    [[nodiscard]] QString detail() const;
    [[nodiscard]] QString buttonTitle() const;
    [[nodiscard]] QString buttonKind() const;
    [[nodiscard]] bool buttonEnabled() const;
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QString error() const { return m_error; }

    Q_INVOKABLE void shown();
    // Connects Google in the browser, or disconnects it when connected.
    Q_INVOKABLE void press();

    // The first Google entry of the list, if any.
    [[nodiscard]] static std::optional<PelloIntegration> google(const QList<PelloIntegration> &integrations);
    [[nodiscard]] static QString detailText(const std::optional<PelloIntegration> &google,
                                            const std::optional<PelloLimits> &limits);

private:
    static QCoro::Task<> connectGoogle(QPointer<IntegrationsPageModel> page, QPointer<AccountClient> account);
    void setBusy(bool busy);
    void setError(const QString &error);

    bool m_busy = false;
    QString m_error;
};

// "Aufgaben": the scheduled tasks with their switches and the latest results.
class TasksPageModel : public AccountView
{
    Q_OBJECT
    QML_ELEMENT
    // Empty while there are tasks.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    // {id, title, scheduleText, enabled} per task, in the list's order.
    Q_PROPERTY(QVariantList tasks READ tasks NOTIFY changed)
    // The newest results, at most `shownResults`: {taskTitle, text}.
    Q_PROPERTY(QVariantList results READ results NOTIFY changed)

public:
    static constexpr int shownResults = 5;
    using AccountView::AccountView;

    [[nodiscard]] QString emptyText() const;
    [[nodiscard]] QVariantList tasks() const;
    [[nodiscard]] QVariantList results() const;

    Q_INVOKABLE void shown();
    // The switch shows the server's answer: the list reloads after the change.
    Q_INVOKABLE void setEnabled(const QString &id, bool enabled);
    Q_INVOKABLE void remove(const QString &id);

private:
    [[nodiscard]] std::optional<PelloTask> task(const QString &id) const;
};
