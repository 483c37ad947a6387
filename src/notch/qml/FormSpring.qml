import QtQuick
import Pello

// The form change's spring: shape, radii, frames and shadow of the notch move together on it.
PelloSpring {
    response: 0.46
    dampingFraction: 0.86
}
