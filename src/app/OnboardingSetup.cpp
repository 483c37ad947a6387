// The first-run window, shown by the launch sequence when the onboarding has not been completed.
#include "AppDelegate.h"

#include "base/Logging.h"
#include "conversation/Conversation.h"
#include "onboarding/OnboardingController.h"

#include <QCoreApplication>
#include <QPointer>

void AppDelegate::showOnboarding()
{
    QPointer<AppDelegate> self(this);
    auto finished = [self] {
        if (!self)
            return;
        self->m_settings->setOnboardingDone(true);
        OnboardingController *onboarding = self->m_onboarding.release();
        if (!onboarding)
            return;
        // The window was hidden when the tour began, so a failed tour is said where failures show: the notch.
        if (const QString error = onboarding->model()->tourError(); !error.isEmpty())
            self->showNotice(QCoreApplication::translate("Onboarding", "Tour"), error, self->m_options.notifyDuration);
        // Released once the controller has returned from the call that ended it.
        onboarding->deleteLater();
    };
    OnboardingController::Services services{*m_settings,
                                            m_account.get(),
                                            m_conversation ? &m_conversation->voice() : nullptr,
                                            *m_services.permissions,
                                            *m_floating,
                                            {}};
    m_onboarding = std::make_unique<OnboardingController>(std::move(services), std::move(finished));
    qCInfo(lcOnboarding) << "showing the onboarding";
    if (m_services.windows)
        m_onboarding->show();
}
