#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class FloatingWindows;
class PelloSettings;
class PelloState;
class QPropertyAnimation;
class QQuickView;

// How far the edge glow has grown, 0…1.
class GlowModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the edge glow controller")
    Q_PROPERTY(double reveal READ reveal WRITE setReveal NOTIFY revealChanged)
    Q_PROPERTY(PelloState *state READ state CONSTANT)
    Q_PROPERTY(PelloSettings *settings READ settings CONSTANT)
    Q_PROPERTY(double cornerRadius READ cornerRadius CONSTANT)
public:
    GlowModel(PelloState &state, PelloSettings &settings, double cornerRadius, QObject *parent = nullptr);
    [[nodiscard]] double reveal() const { return m_reveal; }
    void setReveal(double reveal);
    [[nodiscard]] PelloState *state() const { return &m_state; }
    [[nodiscard]] PelloSettings *settings() const { return &m_settings; }
    // 12 on a screen with a camera housing, whose display corners are rounded; otherwise square.
    [[nodiscard]] double cornerRadius() const { return m_cornerRadius; }

Q_SIGNALS:
    void revealChanged();

private:
    PelloState &m_state;
    PelloSettings &m_settings;
    double m_cornerRadius;
    double m_reveal = 0;
};

// The blue light along the notch screen's edges while the user speaks: a click-through window over the
// whole screen, mapped only while the glow shows.
class EdgeGlowController : public QObject
{
    Q_OBJECT
public:
    EdgeGlowController(PelloState &state, PelloSettings &settings, FloatingWindows &windows, QObject *parent = nullptr);
    ~EdgeGlowController() override;

    // Grows the glow out of the notch (0.7 s) or withdraws it (0.42 s), from wherever it is now.
    void update(bool active);

    [[nodiscard]] GlowModel *model() const { return m_model; }
    [[nodiscard]] QQuickView *window() const { return m_window.get(); }

private:
    FloatingWindows &m_windows;
    GlowModel *m_model;
    std::unique_ptr<QQuickView> m_window;
    QPropertyAnimation *m_animation;
};
