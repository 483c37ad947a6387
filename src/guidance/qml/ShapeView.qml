import QtQuick
import QtQuick.Shapes
import Qt5Compat.GraphicalEffects
import Pello

// One of the agent's marks, drawing itself on once when it appears. Fills the overlay: everything is
// placed at the shape's own overlay-local points.
Item {
    id: view
    // A map as OverlayModel's shapes hold them: {id, kind, rect, from, to, label}.
    required property var shape
    property color color: Theme.blue
    property bool labels: true
    property bool reduceMotion: false
    // Shows the shape fully drawn at once (design snapshots).
    property bool still: false
    property real progress: still ? 1 : 0
    readonly property int drawDuration: reduceMotion ? 10 : 650

    readonly property string kind: shape.kind
    readonly property rect area: kind === "circle" ? OverlayDrawing.circleBounds(shape.rect)
                               : kind === "arrow" ? OverlayDrawing.arrowBounds(shape.from, shape.to) : Qt.rect(0, 0, 0, 0)
    // Room around the outline for the stroke and its glow.
    readonly property real margin: 16

    NumberAnimation on progress {
        running: !view.still
        to: 1
        duration: view.drawDuration
        easing.type: view.reduceMotion ? Easing.Linear : Easing.Bezier
        easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
    }

    // Circle and arrow: the trimmed outline with a soft glow of its colour.
    Item {
        visible: view.kind !== "highlight"
        x: view.area.x - view.margin
        y: view.area.y - view.margin
        width: view.area.width + 2 * view.margin
        height: view.area.height + 2 * view.margin
        // The software renderer draws no layer effects: there the strokes go without their glow.
        layer.enabled: visible && GraphicsInfo.api !== GraphicsInfo.Software
        layer.samples: 4
        layer.effect: DropShadow {
            transparentBorder: true
            color: Qt.alpha(view.color, 0.35)
            radius: 6
            samples: 13
        }
        Shape {
            x: -parent.x
            y: -parent.y
            ShapePath {
                strokeColor: view.color
                strokeWidth: 3.5
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                joinStyle: view.kind === "arrow" ? ShapePath.RoundJoin : ShapePath.MiterJoin
                PathSvg {
                    path: view.kind === "circle" ? OverlayDrawing.circle(view.shape.rect, view.progress)
                        : view.kind === "arrow" ? OverlayDrawing.arrow(view.shape.from, view.shape.to, view.progress) : ""
                }
            }
        }
    }

    // Highlight: a faint fill and a 2-point outline centred on the rectangle's edge.
    Rectangle {
        visible: view.kind === "highlight"
        x: view.shape.rect.x
        y: view.shape.rect.y
        width: view.shape.rect.width
        height: view.shape.rect.height
        radius: 8
        antialiasing: true
        color: Qt.alpha(view.color, 0.14 * view.progress)
        Rectangle {
            x: -1
            y: -1
            width: parent.width + 2
            height: parent.height + 2
            radius: 9
            antialiasing: true
            color: "transparent"
            border.color: view.color
            border.width: 2
            opacity: view.progress
        }
    }

    OverlayLabel {
        objectName: "shapeLabel"
        visible: view.labels && view.kind !== "highlight" && view.shape.label !== ""
        x: view.kind === "arrow" ? view.shape.from.x + 6 : view.shape.rect.x + view.shape.rect.width + 8
        y: view.kind === "arrow" ? view.shape.from.y - 30 : view.shape.rect.y - 4
        color: view.color
        text: view.shape.label
        opacity: view.progress
    }
}
