import QtQuick
import Pello

// The chat: the conversation (or, before the first question, an invitation with examples) over the
// composer. Its model lives and dies with the view, and with it the draft.
Item {
    id: root
    required property PanelModel panel
    property bool snapshotMode: false

    ChatModel {
        id: chatModel
        objectName: "chatModel"
        panel: root.panel
    }

    // Typing can start as soon as the chat opens.
    Component.onCompleted: if (!snapshotMode) composer.focusField()

    Item {
        id: body
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: composer.top }

        Loader {
            anchors.fill: parent
            anchors.leftMargin: 22
            anchors.rightMargin: 22
            active: !chatModel.showsList
            sourceComponent: ChatEmptyState { chat: chatModel }
        }
        // The list runs into the side padding: the user's messages carry their bar there.
        Loader {
            anchors.fill: parent
            active: chatModel.showsList
            sourceComponent: ChatMessageList {
                chat: chatModel
                snapshotMode: root.snapshotMode
            }
        }
    }

    ChatComposer {
        id: composer
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 22; rightMargin: 22 }
        chat: chatModel
        snapshotMode: root.snapshotMode
    }
}
