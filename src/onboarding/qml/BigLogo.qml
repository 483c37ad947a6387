import QtQuick
import Qt5Compat.GraphicalEffects
import Pello

// The brand mark, large, its two parts breathing out of step under a blue glow.
Item {
    id: root
    // Seconds, from the view's frame clock.
    property real t: 0
    readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software
    implicitWidth: 120
    implicitHeight: 80

    // Drawn with room around it: the layers grow past the logo's box, and the glow is made from this item.
    readonly property real room: 12
    Item {
        id: mark
        anchors.fill: parent
        anchors.margins: -root.room
        // The shadow effect draws the mark with its glow; the software renderer draws no effects.
        visible: root.software
        TarvoMark {
            id: halfDisc
            anchors.fill: parent
            anchors.margins: root.room
            part: TarvoMark.HalfDisc
            color: Theme.blue
            readonly property real k: 1 + 0.03 * Math.sin(2 * root.t)
            transform: Scale { origin.x: halfDisc.width; origin.y: halfDisc.height / 2; xScale: halfDisc.k; yScale: halfDisc.k }
        }
        TarvoMark {
            id: ellipse
            anchors.fill: parent
            anchors.margins: root.room
            part: TarvoMark.Ellipse
            color: Theme.blue
            readonly property real k: 1 + 0.06 * Math.sin(2 * root.t + 1)
            transform: Scale {
                origin.x: ellipse.width * 0.69; origin.y: ellipse.height / 2
                xScale: ellipse.k; yScale: ellipse.k
            }
        }
    }
    DropShadow {
        anchors.fill: mark
        source: mark
        visible: !root.software
        transparentBorder: true
        radius: 24
        samples: 49
        color: Qt.rgba(Theme.blue.r, Theme.blue.g, Theme.blue.b, 0.45)
    }
}
