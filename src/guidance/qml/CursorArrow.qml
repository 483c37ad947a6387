import QtQuick
import QtQuick.Shapes
import Pello

// The arrow cursor glyph: filled, outlined in white; its tip is the top-left corner.
Shape {
    id: arrow
    property color color: Theme.blue

    width: 20
    height: 26
    ShapePath {
        fillColor: arrow.color
        strokeColor: "white"
        strokeWidth: 1.6
        joinStyle: ShapePath.RoundJoin
        PathPolyline { path: OverlayDrawing.cursorArrow(arrow.width, arrow.height) }
    }
}
