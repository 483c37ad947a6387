import QtQuick
import Pello

// A round icon button of the notch's top row; `label` is its tooltip and accessible name.
Item {
    id: root
    property string glyph: "close" // "close", "settings" or "chat"
    property string label
    signal clicked()

    implicitWidth: 24
    implicitHeight: 24
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: clicked()

    readonly property bool hovered: mouse.containsMouse

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.white(root.hovered ? 0.12 : 0.06)
    }
    Canvas {
        id: canvas
        anchors.centerIn: parent
        width: 10
        height: 10
        property color stroke: Theme.white(root.hovered ? 0.95 : 0.6)
        onStrokeChanged: requestPaint()
        onPaint: {
            const g = getContext("2d")
            const s = width
            g.reset()
            g.strokeStyle = stroke
            g.lineWidth = 1.4
            g.lineCap = "round"
            g.lineJoin = "round"
            g.beginPath()
            if (root.glyph === "close") {
                g.moveTo(0, 0); g.lineTo(s, s)
                g.moveTo(s, 0); g.lineTo(0, s)
                g.stroke()
            } else if (root.glyph === "settings") {
                const rows = [[0.15, 0.30], [0.50, 0.70], [0.85, 0.45]]
                for (const [y, x] of rows) {
                    g.moveTo(0, y * s); g.lineTo(s, y * s)
                }
                g.stroke()
                for (const [y, x] of rows) {
                    g.beginPath()
                    g.arc(x * s, y * s, 1.6, 0, 2 * Math.PI)
                    g.fillStyle = "black"
                    g.fill()
                    g.stroke()
                }
            } else {
                const h = 0.75 * s, r = 2.5
                g.moveTo(r, 0); g.lineTo(s - r, 0); g.quadraticCurveTo(s, 0, s, r)
                g.lineTo(s, h - r); g.quadraticCurveTo(s, h, s - r, h)
                g.lineTo(0.5 * s, h); g.lineTo(0.2 * s, s); g.lineTo(0.25 * s, h)
                g.lineTo(r, h); g.quadraticCurveTo(0, h, 0, h - r)
                g.lineTo(0, r); g.quadraticCurveTo(0, 0, r, 0)
                g.closePath()
                g.stroke()
            }
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
}
