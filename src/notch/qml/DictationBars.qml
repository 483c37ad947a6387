import QtQuick
import Pello

// Four level bars beside the logo while dictating.
Item {
    id: root
    property real level: 0
    implicitWidth: 18
    implicitHeight: 14

    property real smoothLevel: level
    Behavior on smoothLevel { PelloSpring { stiffness: 170; dampingConstant: 22; epsilon: 0.002 } }
    property real t: 0
    readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software
    FrameAnimation {
        running: root.visible && !root.software
        onTriggered: root.t = (Date.now() % 3600000) / 1000
    }
    // Not paced by the display on the software renderer: 30 Hz there.
    Timer {
        running: root.visible && root.software
        interval: 33
        repeat: true
        onTriggered: root.t = (Date.now() % 3600000) / 1000
    }

    Row {
        anchors.centerIn: parent
        spacing: 2
        Repeater {
            model: [0.6, 1.0, 0.85, 0.55]
            Rectangle {
                required property real modelData
                required property int index
                anchors.verticalCenter: parent.verticalCenter
                width: 2.5
                radius: 1.25
                color: Theme.blue
                height: 3 + root.smoothLevel * 10 * modelData
                        * (0.4 + 0.6 * (0.5 + 0.5 * Math.sin(10 * root.t + 1.3 * index)))
            }
        }
    }
}
