import QtQuick
import Pello

// A one-line text field with an outline; in snapshot mode a static line of text.
Item {
    id: root
    property string placeholder
    property string text
    property bool mono: false
    property bool snapshotMode: false
    signal submitted()

    implicitWidth: parent ? parent.width : 200
    implicitHeight: 34

    Rectangle {
        anchors.fill: parent
        radius: 7
        color: "transparent"
        border.width: 1
        border.color: Theme.white(0.16)
    }
    TextInput {
        id: input
        visible: !root.snapshotMode
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 12; rightMargin: 12 }
        text: root.text
        onTextEdited: root.text = text
        onAccepted: root.submitted()
        clip: true
        color: Theme.textPrimary
        selectionColor: Theme.blue
        font.family: root.mono ? Theme.monoFont : Theme.textFont
        font.pointSize: Theme.px(root.mono ? 15 : 13.5)
        font.weight: root.mono ? Font.Medium : Font.Normal
    }
    Text {
        visible: root.snapshotMode || input.text.length === 0
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 12; rightMargin: 12 }
        text: root.snapshotMode && root.text.length > 0 ? root.text : root.placeholder
        color: root.snapshotMode && root.text.length > 0 ? Theme.textPrimary : Theme.textTertiary
        elide: Text.ElideRight
        font: input.font
    }
}
