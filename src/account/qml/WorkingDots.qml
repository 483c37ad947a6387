import QtQuick
import Pello

// Three blue dots with a wave of brightness running through them, redrawn on every frame while shown.
Row {
    id: root
    spacing: 3
    // Starts mid-wave, so a still picture shows the wave.
    property real seconds: 0.3

    FrameAnimation {
        running: root.visible
        onTriggered: root.seconds = elapsedTime
    }
    Repeater {
        model: 3
        Rectangle {
            required property int index
            width: 4
            height: 4
            radius: 2
            antialiasing: true
            color: Theme.blue
            opacity: PinStyle.dotOpacity(root.seconds, index)
        }
    }
}
