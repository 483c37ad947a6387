import QtQuick
import Pello

// One entry of the chat: the author's label with the time and how it was asked, then the text, which
// can be selected. The user's entries carry a faint bar 12 points left of their text.
Item {
    id: root
    required property string heading
    required property string time
    required property bool spoken
    required property string text
    required property bool pello
    // Moves the entry down while it enters or leaves.
    property real shift: 0

    implicitHeight: column.height
    height: implicitHeight

    Rectangle {
        visible: !root.pello
        x: column.x - 12
        y: root.shift
        width: 2
        height: column.height
        color: Theme.white(0.12)
    }
    Column {
        id: column
        x: 22
        y: root.shift
        width: root.width - 44
        spacing: 6

        Row {
            spacing: 8
            Text {
                objectName: "heading"
                text: root.heading
                font.family: Theme.monoFont
                font.pointSize: Theme.px(10)
                font.weight: Font.Medium
                font.letterSpacing: 1.2
                color: root.pello ? Theme.blueSoft : Theme.textTertiary
            }
            Text {
                objectName: "time"
                visible: root.time.length > 0
                text: root.time
                font.family: Theme.monoFont
                font.pointSize: Theme.px(10)
                color: Theme.textTertiary
            }
            Text {
                objectName: "spoken"
                visible: root.spoken
                text: qsTr("gesprochen")
                font.family: Theme.monoFont
                font.pointSize: Theme.px(10)
                color: Theme.textTertiary
            }
        }
        TextEdit {
            id: body
            objectName: "messageText"
            width: parent.width
            text: root.text
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font.family: Theme.textFont
            font.pointSize: Theme.px(root.pello ? 14.5 : 14)
            color: root.pello ? Theme.textPrimary : Theme.white(0.75)
            selectionColor: Theme.blue
            selectedTextColor: "white"
            LineSpacing {
                document: body.textDocument
                spacing: 4
            }
        }
    }
}
