import QtQuick
import Pello

// A settings row whose control shows the keys of a shortcut, and "halten" when they are held.
PanelRow {
    id: root
    property var keys: []
    property bool hold: false

    Row {
        spacing: 5
        Repeater {
            model: root.keys
            KeyCap {
                required property string modelData
                label: modelData
            }
        }
        Text {
            visible: root.hold
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: 4
            text: qsTr("halten")
            font.family: Theme.monoFont
            font.pointSize: Theme.px(10)
            color: Theme.textTertiary
        }
    }
}
