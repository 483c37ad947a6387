#include "EdgeGlowController.h"

#include "app/Logging.h"
#include "app/QmlModule.h"
#include "computer/ScreenSnapshot.h"
#include "notch/NotchGeometry.h"
#include "notch/OverlayWindows.h"

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QQmlEngine>
#include <QQuickView>

using namespace Qt::StringLiterals;

GlowModel::GlowModel(PelloState &state, PelloSettings &settings, double cornerRadius, QObject *parent)
    : QObject(parent), m_state(state), m_settings(settings), m_cornerRadius(cornerRadius)
{
}

void GlowModel::setReveal(double reveal)
{
    if (qFuzzyCompare(m_reveal, reveal))
        return;
    m_reveal = reveal;
    Q_EMIT revealChanged();
}

namespace {
QEasingCurve bezier(QPointF c1, QPointF c2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}
} // namespace

EdgeGlowController::EdgeGlowController(PelloState &state, PelloSettings &settings, platform::Screens &screens,
                                       OwnWindows &ownWindows, QObject *parent)
    : QObject(parent)
    , m_window(std::make_unique<QQuickView>())
{
    const platform::ScreenInfo screen = NotchGeometry::preferredScreen(screens).value_or(
        platform::ScreenInfo{u"none"_s, QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900), true, 1.0, std::nullopt});
    m_model = new GlowModel(state, settings, screen.cameraHousing ? 12 : 0, this);
    m_animation = new QPropertyAnimation(m_model, "reveal", this);

    QmlModule::install(*m_window->engine());
    QSurfaceFormat format = m_window->format();
    format.setAlphaBufferSize(8);
    m_window->setFormat(format);
    m_window->setColor(Qt::transparent);
    m_window->setTitle(u"Pello Glow"_s);
    m_window->setResizeMode(QQuickView::SizeRootObjectToView);
    m_window->setGeometry(screen.frame);
    m_window->setInitialProperties({{u"model"_s, QVariant::fromValue(m_model)}});
    m_window->setSource(QUrl(u"qrc:/qt/qml/Pello/guidance/EdgeGlowView.qml"_s));
    if (m_window->status() == QQuickView::Error)
        qCWarning(lcGuidance) << "the edge glow view did not load:" << m_window->errors();
    OverlayWindows::configure(m_window.get(), OverlayWindows::statusLevel);
    m_window->setFlag(Qt::WindowTransparentForInput);
    // Withdrawn, the window is unmapped and gives up its graphics context and scene graph: a full-screen
    // surface costs tens of megabytes while nothing is drawn.
    m_window->setPersistentGraphics(false);
    m_window->setPersistentSceneGraph(false);
    ownWindows.add(m_window.get());
    connect(m_animation, &QPropertyAnimation::finished, this, [this] {
        if (m_model->reveal() <= 0)
            m_window->hide();
    });
}

EdgeGlowController::~EdgeGlowController() = default;

void EdgeGlowController::update(bool active)
{
    m_animation->stop();
    if (active && !m_window->isVisible()) {
        OverlayWindows::orderFront(m_window.get());
        OverlayWindows::setInputRegion(m_window.get(), QRegion());
    }
    m_animation->setStartValue(m_model->reveal());
    m_animation->setEndValue(active ? 1.0 : 0.0);
    // Active: a fast start and a long soft landing. Inactive: an accelerating withdrawal.
    m_animation->setDuration(active ? 700 : 420);
    m_animation->setEasingCurve(active ? bezier({0.22, 1.0}, {0.36, 1.0}) : bezier({0.55, 0.0}, {0.75, 0.4}));
    m_animation->start();
}
