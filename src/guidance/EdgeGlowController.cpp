/*
 * Drives the edge glow. A GlowModel holds the 0…1 reveal that the QML view reads, and update
 * retargets a property animation on that reveal. The glow window is created once, withdrawn, and
 * ordered front only when the glow turns on. The animation's finished handler unmaps it again once
 * a withdrawal has brought reveal down to zero.
 */
#include "EdgeGlowController.h"

#include "notch/FloatingWindows.h"
#include "platform/WindowSystem.h"

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QQuickView>

using namespace Qt::StringLiterals;

GlowModel::GlowModel(PelloState &state, PelloSettings &settings, double cornerRadius, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_settings(settings)
    , m_cornerRadius(cornerRadius)
{
}

void GlowModel::setReveal(double reveal)
{
    // Values that qFuzzyCompare treats as equal return early without emitting revealChanged.
    if (qFuzzyCompare(m_reveal, reveal))
        return;
    m_reveal = reveal;
    Q_EMIT revealChanged();
}

namespace {
// A single cubic Bézier easing from (0,0) to (1,1), shaped by the two given control points.
QEasingCurve bezier(QPointF c1, QPointF c2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}
} // namespace

EdgeGlowController::EdgeGlowController(PelloState &state, PelloSettings &settings, FloatingWindows &windows,
                                       QObject *parent)
    : QObject(parent)
    , m_windows(windows)
{
    const platform::ScreenInfo screen = windows.screen();
    m_model = new GlowModel(state, settings, screen.cameraHousing ? 12 : 0, this);
    // The animation writes the model's reveal property by name, so the QML view follows each step
    // through revealChanged.
    m_animation = new QPropertyAnimation(m_model, "reveal", this);
    // Withdrawn, the window is unmapped and gives up its graphics context and scene graph: a full-screen
    // surface costs tens of megabytes while nothing is drawn.
    m_window = windows.create({.source = QUrl(u"qrc:/qt/qml/Pello/guidance/EdgeGlowView.qml"_s),
                               .properties = {{u"model"_s, QVariant::fromValue(m_model)}},
                               .title = u"Pello Glow"_s,
                               .level = platform::WindowSystem::statusLevel,
                               .input = FloatingWindows::Input::ClickThrough,
                               .geometry = screen.frame,
                               .keepGraphics = false});
    // This runs after growth as well as after withdrawal. Only a withdrawal that ends at or below
    // 0 unmaps the window.
    connect(m_animation, &QPropertyAnimation::finished, this, [this] {
        if (m_model->reveal() <= 0)
            m_window->hide();
    });
}

EdgeGlowController::~EdgeGlowController() = default;

void EdgeGlowController::update(bool active)
{
    // Stopping first and taking the current reveal as the start value lets a reversal mid-flight
    // continue from where the glow stands. For example, it withdraws from 0.6 instead of jumping
    // to 1 first.
    m_animation->stop();
    // The window is mapped before growth starts so the first frames show. A withdrawal leaves it
    // mapped until the finished handler hides it.
    if (active && !m_window->isVisible())
        m_windows.orderFrontClickThrough(m_window.get());
    m_animation->setStartValue(m_model->reveal());
    m_animation->setEndValue(active ? 1.0 : 0.0);
    // Active: a fast start and a long soft landing. Inactive: an accelerating withdrawal.
    m_animation->setDuration(active ? 700 : 420);
    m_animation->setEasingCurve(active ? bezier({0.22, 1.0}, {0.36, 1.0}) : bezier({0.55, 0.0}, {0.75, 0.4}));
    m_animation->start();
}
