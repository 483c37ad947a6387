import QtQuick
import Pello

// A SpringAnimation given physically: a response time and damping fraction, or (with `stiffness` set)
// stiffness and damping of a unit mass. SpringMath converts either into Qt's per-step parameters.
SpringAnimation {
    property real response: 0.5
    property real dampingFraction: 1
    property real stiffness: 0
    property real dampingConstant: 0

    spring: stiffness > 0 ? SpringMath.stiffnessSpring(stiffness, dampingConstant)
                          : SpringMath.responseSpring(response, dampingFraction)
    damping: stiffness > 0 ? SpringMath.stiffnessDamping(stiffness, dampingConstant)
                           : SpringMath.responseDamping(response, dampingFraction)
}
