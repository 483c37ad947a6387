import QtQuick
import Pello

// A sample desktop under a menu bar with the notch view or the overlay on top, for the design snapshots.
Item {
    id: root
    // One of these is set.
    property NotchViewModel model: null
    // The panel's model, for the snapshots of the open panel.
    property QtObject panel: null
    property OverlayModel overlay: null
    property WhiteboardModel whiteboard: null
    property PinModel pins: null
    property rect pinsFrame
    property PelloSettings settings: null

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: "#2b3f6b" }
            GradientStop { position: 0.55; color: "#6a5d8f" }
            GradientStop { position: 1; color: "#d99a7e" }
        }
    }
    // A window of another application.
    Rectangle {
        x: 70; y: 150; width: 520; height: 420
        radius: 10
        color: "#f4f2ee"
        Rectangle { width: parent.width; height: 28; radius: 10; color: "#e2dfda" }
        Column {
            x: 24; y: 52; spacing: 12
            Repeater {
                model: 8
                Rectangle { width: 300 + (index % 3) * 60; height: 10; radius: 5; color: "#d0ccc5" }
            }
        }
    }
    // The menu bar the notch sits in.
    Rectangle {
        width: parent.width
        height: root.model ? root.model.notchHeight : 32
        color: Qt.rgba(0.1, 0.1, 0.14, 0.55)
        Text {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            text: "Datei   Bearbeiten   Ansicht   Fenster"
            color: "white"
            font.family: Theme.textFont
            font.pointSize: Theme.px(13)
        }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: "Di 14:32"
            color: "white"
            font.family: Theme.textFont
            font.pointSize: Theme.px(13)
        }
    }
    Loader {
        anchors.fill: parent
        active: root.model !== null
        sourceComponent: NotchView {
            model: root.model
            panel: root.panel
            snapshotMode: true
        }
    }
    Loader {
        anchors.fill: parent
        active: root.overlay !== null
        sourceComponent: ScreenOverlayView {
            overlay: root.overlay
            settings: root.settings
            still: true
        }
    }
    Loader {
        anchors.fill: parent
        active: root.whiteboard !== null
        sourceComponent: WhiteboardView {
            whiteboard: root.whiteboard
            settings: root.settings
            still: true
        }
    }
    Loader {
        x: root.pinsFrame.x
        y: root.pinsFrame.y
        width: root.pinsFrame.width
        height: root.pinsFrame.height
        active: root.pins !== null
        sourceComponent: PinStack {
            pins: root.pins
            still: true
        }
    }
}
