/*
 * Holds the first-run window's state and computes the values its QML view binds to. The step only
 * advances through next(), which will not leave the account step until canContinue() holds; each
 * advance rereads outside facts and rechecks the timer. refresh() rebuilds the permission grants
 * from the permission service and polls the developer-session check, emitting permissionsChanged
 * or accountChanged only when something differs. The timer runs refresh() only while
 * setActive(true) is in force and the step is Account or Permissions. startTour() and finish()
 * forward to callbacks the controller installs.
 */
#include "OnboardingModel.h"

#include "account/AccountClient.h"
#include "platform/PermissionService.h"

#include <QCoreApplication>
#include <QVariantMap>

using namespace Qt::StringLiterals;

OnboardingModel::OnboardingModel(AccountClient *account, platform::PermissionService &permissions,
                                 SessionCheck developerSession, QObject *parent)
    : QObject(parent)
    , m_account(account)
    , m_permissions(permissions)
    , m_sessionCheck(std::move(developerSession))
{
    if (m_account)
        connect(m_account, &AccountClient::accountChanged, this, &OnboardingModel::accountChanged);
    m_refresh.setInterval(defaultRefreshInterval);
    connect(&m_refresh, &QTimer::timeout, this, &OnboardingModel::refresh);
    // Fills m_grants once at construction; the timer is not started here, since m_active begins
    // false.
    refresh();
}

QString OnboardingModel::stepName(Step step)
{
    switch (step) {
    case Step::Hello:
        return u"hello"_s;
    case Step::Account:
        return u"account"_s;
    case Step::Permissions:
        return u"permissions"_s;
    case Step::Keys:
        return u"keys"_s;
    case Step::Tour:
        return u"tour"_s;
    }
    return {};
}

QVariantList OnboardingModel::dots() const
{
    QVariantList dots;
    for (const Step step : allSteps) {
        // With Permissions as the current step, Hello and Account get alpha 0.40, Permissions is
        // wide and blue with 1.0, and Keys and Tour get 0.14.
        dots.append(QVariantMap{{u"wide"_s, step == m_step},
                                {u"blue"_s, step == m_step},
                                {u"alpha"_s, step < m_step   ? 0.40
                                             : step > m_step ? 0.14
                                                             : 1.0}});
    }
    return dots;
}

void OnboardingModel::setTourRunning(bool running)
{
    if (m_tourRunning == running)
        return;
    m_tourRunning = running;
    Q_EMIT tourRunningChanged();
}

void OnboardingModel::setTourError(const QString &error)
{
    if (m_tourError == error)
        return;
    m_tourError = error;
    Q_EMIT tourErrorChanged();
}

QString OnboardingModel::tourButtonTitle() const
{
    return m_tourRunning ? QCoreApplication::translate("Onboarding", "Läuft …")
                         : QCoreApplication::translate("Onboarding", "Tour starten");
}

AccountClient *OnboardingModel::account() const
{
    return m_account;
}

bool OnboardingModel::signedIn() const
{
    return m_account && m_account->account().has_value();
}

QString OnboardingModel::email() const
{
    return signedIn() ? m_account->account()->email : QString();
}

QString OnboardingModel::title(Permission permission)
{
    switch (permission) {
    case Permission::Microphone:
        return QCoreApplication::translate("Onboarding", "Mikrofon");
    case Permission::Screen:
        return QCoreApplication::translate("Onboarding", "Bildschirm");
    case Permission::Accessibility:
        return QCoreApplication::translate("Onboarding", "Bedienungshilfen");
    }
    return {};
}

QString OnboardingModel::purpose(Permission permission)
{
    switch (permission) {
    case Permission::Microphone:
        return QCoreApplication::translate("Onboarding", "Nur solange du Strg Alt hältst.");
    case Permission::Screen:
        return QCoreApplication::translate("Onboarding", "Damit Pello sieht, wobei du Hilfe brauchst.");
    case Permission::Accessibility:
        return QCoreApplication::translate("Onboarding", "Damit Pello exakt auf Buttons zeigen kann.");
    }
    return {};
}

// On X11 the microphone is an input device, the screen is readable whenever the display is, and synthetic
// input is the server's XTest: none of them is granted by answering a question.
QString OnboardingModel::whyMissing(Permission permission)
{
    switch (permission) {
    case Permission::Microphone:
        return QCoreApplication::translate("Onboarding",
                                           "Kein Mikrofon gefunden. Schließe eines an, dann erscheint es hier.");
    case Permission::Screen:
        return QCoreApplication::translate("Onboarding", "Der Bildschirm lässt sich gerade nicht aufnehmen.");
    case Permission::Accessibility:
        return QCoreApplication::translate("Onboarding",
                                           "Dem X-Server fehlt XTest, ohne das Pello nichts für dich anklicken kann.");
    }
    return {};
}

bool OnboardingModel::isGranted(Permission permission) const
{
    // value() yields a default Grant for an index outside the list, so a permission not read yet
    // counts as not granted.
    return m_grants.value(int(permission)).granted;
}

QVariantList OnboardingModel::permissions() const
{
    QVariantList lines;
    for (const Permission permission : Permissions::allCases) {
        const Grant grant = m_grants.value(int(permission));
        lines.append(QVariantMap{
            {u"permission"_s, Permissions::rawValue(permission)},
            {u"title"_s, title(permission)},
            {u"detail"_s, grant.granted || grant.requestable ? purpose(permission) : whyMissing(permission)},
            {u"granted"_s, grant.granted},
            {u"requestable"_s, grant.requestable}});
    }
    return lines;
}

void OnboardingModel::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    // Reads at once on activation so the view does not wait one interval for fresh grants.
    if (active)
        refresh();
    updateTimer();
}

void OnboardingModel::updateTimer()
{
    // Only the account and permission steps show facts from outside the window.
    const bool needed = m_active && (m_step == Step::Account || m_step == Step::Permissions);
    if (needed && !m_refresh.isActive())
        m_refresh.start();
    else if (!needed)
        m_refresh.stop();
}

void OnboardingModel::next()
{
    if (m_step == Step::Tour)
        return;
    if (m_step == Step::Account && !canContinue())
        return;
    // Step values are consecutive from Hello, so adding one gives the next case; Tour was excluded
    // above, so this never leaves the enum.
    m_step = Step(int(m_step) + 1);
    // Refreshes before emitting stepChanged so the new step's bindings see current grants and
    // session; updateTimer then starts or stops polling for the new step.
    refresh();
    updateTimer();
    Q_EMIT stepChanged();
}

void OnboardingModel::startTour()
{
    // Ignored before the last step, while a tour is already running, or when the controller set no
    // callback.
    if (m_step == Step::Tour && !m_tourRunning && onStartTour)
        onStartTour();
}

void OnboardingModel::finish()
{
    if (onFinish)
        onFinish();
}

void OnboardingModel::requestPermission(const QString &permission)
{
    for (const Permission candidate : Permissions::allCases) {
        // An unknown raw value matches no case, so nothing is requested, though the refresh below
        // still runs.
        if (Permissions::rawValue(candidate) != permission)
            continue;
        // The system's own question where it has one; otherwise the settings page for it.
        if (candidate == Permission::Microphone) {
            // The microphone question is asked only while its status is undetermined; once
            // answered, the settings page is the only route left.
            if (m_permissions.status(candidate) == platform::PermissionService::Status::NotDetermined)
                m_permissions.request(candidate);
            else
                m_permissions.openSystemSettings(candidate);
        } else if (!m_permissions.request(candidate)) {
            m_permissions.openSystemSettings(candidate);
        }
    }
    refresh();
}

void OnboardingModel::refresh()
{
    using Status = platform::PermissionService::Status;
    QList<Grant> grants;
    for (const Permission permission : Permissions::allCases) {
        const Status status = m_permissions.status(permission);
        // Only Authorized counts as granted; requestable needs a status not yet decided or a
        // settings page the service can open, so a denied status without such a page is neither.
        const bool granted = status == Status::Authorized;
        const bool requestable =
            !granted && (status == Status::NotDetermined || m_permissions.canOpenSystemSettings(permission));
        grants.append({granted, requestable});
    }
    if (grants != m_grants) {
        m_grants = grants;
        Q_EMIT permissionsChanged();
    }
    // An unset check counts as no developer session. A change emits accountChanged because
    // signedIn, canContinue and showsDeveloperLink are all read under that signal.
    const bool session = m_sessionCheck && m_sessionCheck();
    if (session != m_developerSession) {
        m_developerSession = session;
        Q_EMIT accountChanged();
    }
}
