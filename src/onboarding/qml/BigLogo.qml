import QtQuick
import Qt5Compat.GraphicalEffects
import Pello

// The brand mark, large, its two parts breathing out of step under a blue glow.
Item {
    id: root
    // Seconds, from the view's frame clock.
    property real t: 0
    implicitWidth: 120
    implicitHeight: 80

    Item {
        id: mark
        anchors.fill: parent
        visible: false
        TarvoMark {
            id: halfDisc
            anchors.fill: parent
            part: TarvoMark.HalfDisc
            color: Theme.blue
            readonly property real k: 1 + 0.03 * Math.sin(2 * root.t)
            transform: Scale { origin.x: mark.width; origin.y: mark.height / 2; xScale: halfDisc.k; yScale: halfDisc.k }
        }
        TarvoMark {
            id: ellipse
            anchors.fill: parent
            part: TarvoMark.Ellipse
            color: Theme.blue
            readonly property real k: 1 + 0.06 * Math.sin(2 * root.t + 1)
            transform: Scale {
                origin.x: mark.width * 0.69; origin.y: mark.height / 2
                xScale: ellipse.k; yScale: ellipse.k
            }
        }
    }
    DropShadow {
        anchors.fill: mark
        source: mark
        transparentBorder: true
        radius: 24
        samples: 49
        color: Qt.rgba(Theme.blue.r, Theme.blue.g, Theme.blue.b, 0.45)
    }
}
