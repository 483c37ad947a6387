import QtQuick
import Pello

// The state of the agent connection: a coloured dot and a word.
Row {
    id: root
    // The shared state's connection (PelloConnection).
    property var connection
    readonly property string kind: connection ? connection.name : "offline"

    spacing: 6
    Rectangle {
        objectName: "connectionDot"
        anchors.verticalCenter: parent.verticalCenter
        width: 5; height: 5; radius: 2.5
        color: ConnectionStatus.dotColor(root.kind)
    }
    Text {
        objectName: "connectionLabel"
        text: ConnectionStatus.label(root.kind)
        font.family: Theme.monoFont
        font.pointSize: Theme.px(10)
        color: Theme.textTertiary
    }
}
