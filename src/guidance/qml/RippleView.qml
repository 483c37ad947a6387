import QtQuick
import Pello

// A click ripple centred on its point: a ring that grows from 0.2 to 1.4 and fades out, once.
Item {
    id: ripple
    property color color: Theme.blue
    property bool grow: false
    // Holds one moment of the ripple (design snapshots).
    property bool still: false
    // 0 at first, 1 when grown.
    property real stage: still ? 0.45 : grow ? 1 : 0

    width: 44
    height: 44
    scale: 0.2 + 1.2 * stage
    opacity: 0.9 * (1 - stage)
    Behavior on stage {
        enabled: !ripple.still
        NumberAnimation { duration: 600; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
    }
    Component.onCompleted: grow = true

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        antialiasing: true
        border.color: ripple.color
        border.width: 3
    }
}
