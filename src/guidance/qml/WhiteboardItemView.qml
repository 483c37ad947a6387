import QtQuick
import QtQuick.Shapes
import Qt5Compat.GraphicalEffects
import Pello

// One item of the whiteboard, drawing itself once when it appears: outlines trace themselves, text rises
// into place and comes into focus. Fills the sheet; everything stands at sheet points inside `area`.
Item {
    id: view
    objectName: "whiteboardItem"
    anchors.fill: parent

    required property WhiteboardModel whiteboard
    required property string itemId
    required property string kind
    required property color color
    required property bool defaultColor
    required property real delay
    required property bool leaving
    required property string text
    required property real textSize
    required property point origin
    property rect area
    property bool dark: false
    property bool reduceMotion: false
    property bool still: false

    // 0 … 1: how much of the item is drawn.
    property real progress: still ? 1 : 0
    // Chosen when the item appears; a later change of the setting leaves a running item alone.
    readonly property int startDelay: reduceMotion ? 0 : Math.round(delay * 1000)
    readonly property int drawDuration: reduceMotion ? 10 : 700
    readonly property color drawColor: WhiteboardStyle.itemColor(color, defaultColor, kind, dark)

    SequentialAnimation {
        running: !view.still
        PauseAnimation { duration: view.startDelay }
        NumberAnimation {
            target: view
            property: "progress"
            to: 1
            duration: view.drawDuration
            easing.type: view.reduceMotion ? Easing.Linear : Easing.Bezier
            easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
        }
    }

    // A clear fades the items out.
    opacity: leaving ? 0 : 1
    Behavior on opacity {
        NumberAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
    }

    // The outline in a multisampled layer of its own size: Qt Quick smooths shapes only by multisampling.
    Item {
        readonly property rect bounds: view.kind !== "text" ? view.whiteboard.bounds(view.itemId, view.area)
                                                            : Qt.rect(0, 0, 0, 0)
        visible: view.kind !== "text" && view.progress > 0
        x: bounds.x
        y: bounds.y
        width: bounds.width
        height: bounds.height
        layer.enabled: visible
        layer.samples: 4
        Shape {
            x: -parent.x
            y: -parent.y
            ShapePath {
                strokeColor: view.drawColor
                strokeWidth: 3.2
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                joinStyle: ShapePath.RoundJoin
                PathSvg {
                    path: view.kind !== "text" && view.progress > 0
                          ? view.whiteboard.stroke(view.itemId, view.area, view.progress) : ""
                }
            }
        }
    }

    Text {
        objectName: "whiteboardText"
        visible: view.kind === "text" && view.progress > 0
        readonly property point at: view.whiteboard.map(view.origin, view.area)
        x: at.x
        y: at.y + (1 - view.progress) * 6
        text: view.kind === "text" ? view.text : ""
        wrapMode: Text.NoWrap
        textFormat: Text.PlainText
        font.family: "Caveat"
        font.weight: Font.DemiBold
        font.pointSize: Theme.px(28 * view.textSize)
        color: view.drawColor
        opacity: view.progress
        // Blurred while it comes into focus; with reduced motion it is there at once, unblurred. The software
        // renderer draws no effects: there it rises and fades in without the blur instead of showing nothing.
        layer.enabled: visible && !view.reduceMotion && view.progress < 1
                       && GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: GaussianBlur {
            radius: (1 - view.progress) * 4
            samples: 9
            transparentBorder: true
        }
    }
}
