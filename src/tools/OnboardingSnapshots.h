#pragma once

#include <QString>

class PelloSettings;

namespace OnboardingSnapshots {
// Every onboarding step as "5" + step index + "-onboarding-" + step name + ".png" in `folder`: signed out on a
// computer with a developer session, so the account step shows the sign-in form and the developer link. False
// if any failed.
bool render(PelloSettings &settings, const QString &folder);
} // namespace OnboardingSnapshots
