#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Springs are specified physically (a response time and damping fraction, or stiffness and damping with
// mass 1). Qt's SpringAnimation steps every 16 ms with v += spring·Δx − damping·v; x += v·0.016, which is
// the semi-implicit Euler step of the physical spring when spring = k·dt and damping = c·dt.
namespace Springs {

inline constexpr double stepSeconds = 0.016;

struct Parameters
{
    double spring = 0; // SpringAnimation.spring
    double damping = 0; // SpringAnimation.damping (Qt caps it at 1)
};

// Stiffness k and damping c of a unit mass.
[[nodiscard]] Parameters fromStiffness(double stiffness, double damping);
// k = (2π / response)², c = 4π · dampingFraction / response.
[[nodiscard]] Parameters fromResponse(double response, double dampingFraction);

} // namespace Springs

// The conversion for QML, used by PelloSpring.
class SpringMath : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE [[nodiscard]] static double responseSpring(double response, double dampingFraction);
    Q_INVOKABLE [[nodiscard]] static double responseDamping(double response, double dampingFraction);
    Q_INVOKABLE [[nodiscard]] static double stiffnessSpring(double stiffness, double damping);
    Q_INVOKABLE [[nodiscard]] static double stiffnessDamping(double stiffness, double damping);
};
