/*
 * Converts physical spring specifications into the per-step spring and damping values of Qt's
 * SpringAnimation; SpringMath exposes each field of both conversions to QML.
 */
#include "Springs.h"

#include <numbers>

namespace Springs {

Parameters fromStiffness(double stiffness, double damping)
{
    // For example, k = 100 and c = 20 give spring 1.6 and damping 0.32.
    return {stiffness * stepSeconds, damping * stepSeconds};
}

Parameters fromResponse(double response, double dampingFraction)
{
    // A non-positive response yields zero parameters instead of dividing by zero.
    if (response <= 0)
        return {};
    // For example, response 0.5 and fraction 1 give ω ≈ 12.57, k ≈ 157.9 and c ≈ 25.1, so spring ≈
    // 2.53 and damping ≈ 0.40.
    const double omega = 2 * std::numbers::pi / response;
    return fromStiffness(omega * omega, 2 * omega * dampingFraction);
}

} // namespace Springs

double SpringMath::responseSpring(double response, double dampingFraction)
{
    return Springs::fromResponse(response, dampingFraction).spring;
}

double SpringMath::responseDamping(double response, double dampingFraction)
{
    return Springs::fromResponse(response, dampingFraction).damping;
}

double SpringMath::stiffnessSpring(double stiffness, double damping)
{
    return Springs::fromStiffness(stiffness, damping).spring;
}

double SpringMath::stiffnessDamping(double stiffness, double damping)
{
    return Springs::fromStiffness(stiffness, damping).damping;
}
