import QtQuick
import Pello

// The line for writing to Pello: a field that grows from one to five lines and the send button.
// Return sends (Shift+Return starts a new line); while an answer is on its way nothing is sent and
// the draft stays.
Column {
    id: root
    required property ChatModel chat
    property bool snapshotMode: false

    function focusField() { field.forceActiveFocus() }

    Hairline { width: root.width }

    Item {
        width: root.width
        height: Math.max(fieldArea.height, send.height) + 28

        Item {
            id: fieldArea
            anchors { left: parent.left; right: send.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
            height: root.snapshotMode ? still.implicitHeight : scroller.height

            Flickable {
                id: scroller
                visible: !root.snapshotMode
                width: parent.width
                // One line up to five; beyond that the field scrolls.
                readonly property real lineHeight: field.contentHeight / Math.max(1, field.lineCount)
                height: Math.min(field.implicitHeight, Math.ceil(lineHeight * 5))
                contentWidth: width
                contentHeight: field.implicitHeight
                clip: true
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds

                function ensureVisible(r) {
                    if (contentY >= r.y)
                        contentY = r.y
                    else if (contentY + height <= r.y + r.height)
                        contentY = r.y + r.height - height
                }

                TextEdit {
                    id: field
                    objectName: "composerField"
                    width: scroller.width
                    text: root.chat.draft
                    onTextChanged: if (text !== root.chat.draft) root.chat.draft = text
                    onCursorRectangleChanged: scroller.ensureVisible(cursorRectangle)
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font.family: Theme.textFont
                    font.pointSize: Theme.px(14)
                    color: Theme.textPrimary
                    selectionColor: Theme.blue
                    selectedTextColor: "white"
                    selectByMouse: true
                    Accessible.name: placeholder.text
                    Keys.onPressed: event => {
                        const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                        if (enter && !(event.modifiers & Qt.ShiftModifier)) {
                            root.chat.submit()
                            event.accepted = true
                        }
                    }
                }
            }
            // The caret stands still 10 s after the last key, so an open chat at rest draws nothing.
            CaretRest {
                objectName: "caretRest"
                target: field
            }
            Text {
                id: placeholder
                visible: !root.snapshotMode && field.length === 0 && field.preeditText.length === 0
                text: qsTr("Schreib Pello …")
                font: field.font
                color: Theme.textTertiary
            }
            // A still picture of the field for design snapshots.
            Text {
                id: still
                objectName: "composerStill"
                visible: root.snapshotMode
                width: parent.width
                text: root.chat.draft.length > 0 ? root.chat.draft : placeholder.text
                elide: Text.ElideRight
                font: field.font
                color: root.chat.draft.length > 0 ? Theme.textPrimary : Theme.textTertiary
            }
        }

        Item {
            id: send
            objectName: "sendButton"
            readonly property color ink: root.chat.canSend ? Theme.textPrimary : Theme.textTertiary
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            implicitWidth: sendRow.implicitWidth
            implicitHeight: sendRow.implicitHeight
            width: implicitWidth
            height: implicitHeight
            enabled: root.chat.canSend
            Accessible.role: Accessible.Button
            Accessible.name: sendLabel.text
            Accessible.onPressAction: root.chat.submit()

            Row {
                id: sendRow
                spacing: 6
                Text {
                    id: sendLabel
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Senden")
                    font.family: Theme.textFont
                    font.pointSize: Theme.px(12)
                    font.weight: Font.Medium
                    color: send.ink
                }
                KeyCap {
                    label: "↵"
                    textColor: send.ink
                }
            }
            MouseArea {
                anchors.fill: parent
                anchors.margins: -4
                cursorShape: Qt.PointingHandCursor
                onClicked: root.chat.submit()
            }
        }
    }
}
