import QtQuick
import Pello

// Three dots bobbing in turn while an answer is on its way.
Item {
    id: root
    implicitWidth: 3 * 5 + 2 * 4
    implicitHeight: 12
    property real t: 0
    FrameAnimation {
        running: root.visible
        onTriggered: root.t = (Date.now() % 3600000) / 1000
    }
    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Repeater {
            model: 3
            Rectangle {
                required property int index
                readonly property real a: Math.max(0, Math.sin(5 * root.t - 0.7 * index))
                width: 5; height: 5; radius: 2.5
                color: "white"
                opacity: 0.3 + 0.5 * a
                transform: Translate { y: -2.5 * a }
            }
        }
    }
}
