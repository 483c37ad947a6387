import QtQuick
import QtQuick.Shapes
import Pello

// One stroke of the user's ink, smoothed through the midpoints of its samples.
Shape {
    id: ink
    // Overlay-local points.
    property var points: []

    ShapePath {
        strokeColor: OverlayDrawing.inkColor()
        strokeWidth: 4
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin
        PathSvg { path: OverlayDrawing.ink(ink.points) }
    }
}
