import QtQuick
import Pello

// The conversation, oldest first, ending in the typing row while the agent thinks. It opens at the
// end and glides there (ease-out, 0.3 s) whenever the history or the phase changes; messages fade out
// under its top edge.
// A ListView rather than the panel's plain scroll column: only the messages in sight are built, so a
// long history opens and scrolls as quickly as a short one.
Item {
    id: root
    required property ChatModel chat
    property bool snapshotMode: false

    ListView {
        id: list
        objectName: "messageList"
        anchors.fill: parent
        model: root.chat.messages
        spacing: 22
        topMargin: 8
        clip: true
        interactive: !root.snapshotMode
        boundsBehavior: Flickable.StopAtBounds
        // No current entry: the list would keep the first message built and slide a highlight towards it
        // from wherever the list opened, hundreds of frames long on a long history.
        currentIndex: -1
        highlightFollowsCurrentItem: false
        keyNavigationEnabled: false
        // The end of the scroll range: the footer's last point at the bottom edge, or the top when
        // everything fits.
        readonly property real endY: Math.max(originY - topMargin,
                                              originY + contentHeight + bottomMargin - height)

        delegate: ChatMessage {
            width: ListView.view.width
        }
        footer: Item {
            width: ListView.view.width
            height: tail.height
            Column {
                id: tail
                x: 22
                spacing: 22
                // The list's spacing ends at its last message.
                topPadding: list.count > 0 ? 22 : 0
                Row {
                    objectName: "typingRow"
                    spacing: 6
                    opacity: root.chat.thinking ? 1 : 0
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("PELLO")
                        font.family: Theme.monoFont
                        font.pointSize: Theme.px(10)
                        font.weight: Font.Medium
                        font.letterSpacing: 1.2
                        color: Theme.blueSoft
                    }
                    TypingDots { anchors.verticalCenter: parent.verticalCenter }
                }
                Item { objectName: "end"; width: 1; height: 1 }
            }
        }

        // Each message enters and leaves fading, 6 points below its place; the others make way.
        add: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 250; easing.type: Easing.OutQuad }
            NumberAnimation { property: "shift"; from: 6; to: 0; duration: 250; easing.type: Easing.OutQuad }
        }
        remove: Transition {
            NumberAnimation { property: "opacity"; to: 0; duration: 250; easing.type: Easing.OutQuad }
            NumberAnimation { property: "shift"; to: 6; duration: 250; easing.type: Easing.OutQuad }
        }
        displaced: Transition {
            NumberAnimation { property: "y"; duration: 250; easing.type: Easing.OutQuad }
            NumberAnimation { property: "opacity"; to: 1; duration: 250 }
            NumberAnimation { property: "shift"; to: 0; duration: 250 }
        }

        // Once more after the first layout: the list measures the messages it has not built by those it
        // has, so the end moves as the last ones are built.
        Component.onCompleted: {
            positionViewAtEnd()
            Qt.callLater(positionViewAtEnd)
        }

        NumberAnimation {
            id: glide
            target: list
            property: "contentY"
            duration: 300
            easing.type: Easing.OutQuad
        }
        function glideToEnd() {
            if (Math.abs(contentY - endY) < 0.5 && !glide.running)
                return
            glide.stop()
            glide.to = endY
            glide.start()
        }
        // A message that grows while the glide runs moves the end: follow it.
        onEndYChanged: if (glide.running && Math.abs(glide.to - endY) >= 0.5) glideToEnd()
    }

    Connections {
        target: root.chat
        // After the list has laid out the change, so the end is where the new content ends.
        function onConversationChanged() { Qt.callLater(list.glideToEnd) }
    }

    // Messages fade out under the top edge: transparent there, the full message from 6 % down. The
    // panel is black, so black laid over the list reads as the list fading, without drawing it into a
    // layer of its own on every scrolled frame.
    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: Math.round(parent.height * 0.06)
        gradient: Gradient {
            GradientStop { position: 0; color: "black" }
            GradientStop { position: 1; color: "transparent" }
        }
    }
}
