import QtQuick
import QtQuick.Shapes
import Pello

// A soft blue light drifting slowly near the lower left corner, inside a rounded rectangle.
Shape {
    id: root
    // Seconds, from the view's frame clock.
    property real t: 0
    property real radius: 26

    readonly property real cx: width * (0.12 + 0.06 * Math.cos(0.25 * t))
    readonly property real cy: height * (0.82 + 0.05 * Math.sin(0.3 * t))

    ShapePath {
        strokeWidth: -1
        fillGradient: RadialGradient {
            centerX: root.cx
            centerY: root.cy
            centerRadius: 380
            focalX: root.cx
            focalY: root.cy
            focalRadius: 0
            GradientStop { position: 0; color: Qt.rgba(Theme.blue.r, Theme.blue.g, Theme.blue.b, 0.24) }
            GradientStop { position: 0.5; color: Qt.rgba(Theme.blue.r, Theme.blue.g, Theme.blue.b, 0.06) }
            GradientStop { position: 1; color: "transparent" }
        }
        startX: root.radius
        startY: 0
        PathLine { x: root.width - root.radius; y: 0 }
        PathArc { x: root.width; y: root.radius; radiusX: root.radius; radiusY: root.radius }
        PathLine { x: root.width; y: root.height - root.radius }
        PathArc { x: root.width - root.radius; y: root.height; radiusX: root.radius; radiusY: root.radius }
        PathLine { x: root.radius; y: root.height }
        PathArc { x: 0; y: root.height - root.radius; radiusX: root.radius; radiusY: root.radius }
        PathLine { x: 0; y: root.radius }
        PathArc { x: root.radius; y: 0; radiusX: root.radius; radiusY: root.radius }
    }
}
