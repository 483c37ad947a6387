import QtQuick
import Pello

// Holds an element that enters by growing from 0.6 while fading in (spring 0.4/0.8 after a delay)
// and leaves by shrinking to 0.8 while fading out (ease-in, 0.12 s).
Item {
    id: root
    property bool shown: false
    property int enterDelay: 80

    implicitWidth: childrenRect.width
    implicitHeight: childrenRect.height
    opacity: 0
    scale: 0.6
    visible: opacity > 0.001
    // Already shown when created: no entrance (the design snapshots render the settled state).
    Component.onCompleted: if (shown) { opacity = 1; scale = 1 }

    onShownChanged: {
        if (shown) {
            leave.stop()
            if (opacity < 0.01)
                scale = 0.6
            enter.restart()
        } else {
            enter.stop()
            leave.restart()
        }
    }

    SequentialAnimation {
        id: enter
        PauseAnimation { duration: root.enterDelay }
        ParallelAnimation {
            PelloSpring { target: root; property: "scale"; to: 1; response: 0.4; dampingFraction: 0.8; epsilon: 0.002 }
            PelloSpring { target: root; property: "opacity"; to: 1; response: 0.4; dampingFraction: 0.8; epsilon: 0.002 }
        }
    }
    ParallelAnimation {
        id: leave
        NumberAnimation { target: root; property: "scale"; to: 0.8; duration: 120; easing.type: Easing.InQuad }
        NumberAnimation { target: root; property: "opacity"; to: 0; duration: 120; easing.type: Easing.InQuad }
    }
}
