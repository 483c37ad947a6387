/*
 * Renders each onboarding step into a PNG. An account client with no token and a browser that
 * never opens, together with a permission service that allows everything except the microphone,
 * feed one OnboardingModel. The loop moves that model forward to each step in turn and shows it in
 * a new window sized to the onboarding content plus its shadow margin. A step whose scene fails to
 * load or to save is logged with the view's errors and makes the result false.
 */
#include "OnboardingSnapshots.h"

#include "account/AccountClient.h"
#include "account/TokenStore.h"
#include "account/WebAuthSession.h"
#include "app/PelloSettings.h"
#include "app/QmlModule.h"
#include "base/Logging.h"
#include "onboarding/OnboardingController.h"
#include "onboarding/OnboardingModel.h"
#include "platform/PermissionService.h"

#include <QDir>
#include <QImage>
#include <QNetworkAccessManager>
#include <QQuickView>

using namespace Qt::StringLiterals;

namespace {
// A signed-out account: no token anywhere.
class NoTokens : public TokenStore
{
public:
    // No token is ever found and storing one reports failure, so the account stays signed out.
    QCoro::Task<std::optional<QString>> token(QString) override { co_return std::nullopt; }
    QCoro::Task<bool> setToken(std::optional<QString>, QString) override { co_return false; }
};

// A computer with screen and input allowed but no microphone yet, and sound settings to choose one in.
class SamplePermissions : public platform::PermissionService
{
public:
    [[nodiscard]] Status status(Permission permission) const override
    {
        // Only the microphone is denied; every other permission counts as authorized.
        return permission == Permission::Microphone ? Status::Denied : Status::Authorized;
    }
    // Answers with isGranted for the permission and changes no status, so asking for the
    // microphone keeps it denied.
    bool request(Permission permission) override { return isGranted(permission); }
    [[nodiscard]] bool canOpenSystemSettings(Permission permission) const override
    {
        // Only the microphone offers system settings, so that step shows the way to the sound
        // settings.
        return permission == Permission::Microphone;
    }
    // Opening the settings always fails, so nothing leaves the render.
    bool openSystemSettings(Permission) override { return false; }
};

} // namespace

bool OnboardingSnapshots::render(PelloSettings &settings, const QString &folder)
{
    NoTokens tokens;
    QNetworkAccessManager network;
    WebAuthSession web([](const QUrl &) { return false; });
    AccountClient account(settings, tokens, network, web);
    SamplePermissions permissions;
    OnboardingModel model(&account, permissions, [] { return true; });

    const double margin = OnboardingController::shadowMargin;
    bool ok = true;
    // The single model is moved forward with next() until it reaches each listed step, so each
    // step is reached through the steps before it rather than set directly.
    for (const OnboardingModel::Step step : OnboardingModel::allSteps) {
        while (model.step() < step)
            model.next();
        // A new view for each step, created after the model has moved, so the scene is built from
        // that step's state.
        QQuickView view;
        QmlModule::install(*view.engine());
        view.setColor(Qt::black);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        // The margin is added on every side: the width is the content width plus 2 × margin, and
        // the height likewise.
        view.resize((OnboardingController::contentSize + QSizeF(2 * margin, 2 * margin)).toSize());
        view.setInitialProperties(
            {{u"model"_s, QVariant::fromValue(&model)}, {u"settings"_s, QVariant::fromValue(&settings)}});
        view.setSource(QUrl(u"qrc:/qt/qml/Pello/tools/OnboardingSnapshot.qml"_s));
        // The step's number is placed after "5": a step with value 3 and name "x" is written as
        // "53-onboarding-x.png".
        const QString name = u"5%1-onboarding-%2"_s.arg(int(step)).arg(OnboardingModel::stepName(step));
        // The window is grabbed only when the scene loaded; otherwise the null image leads to the
        // warning below, which includes view.errors().
        const QImage image = view.status() == QQuickView::Ready ? view.grabWindow() : QImage();
        if (image.isNull() || !image.save(QDir(folder).filePath(name + u".png"_s), "PNG")) {
            qCWarning(lcApp) << "snapshot" << name << "could not be written" << view.errors();
            ok = false;
        }
    }
    return ok;
}
