import QtQuick
import Pello

// A permission with what it is for, and whether it is granted or a button that asks for it.
Column {
    id: root
    // An entry of OnboardingModel.permissions.
    property var line: ({})
    property bool animated: true
    signal requested(string permission)

    Item {
        width: root.width
        height: texts.implicitHeight + 30

        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Text {
                text: root.line.title
                font.family: Theme.textFont
                font.pointSize: Theme.px(15)
                font.weight: Font.Medium
                color: Theme.textPrimary
            }
            Text {
                text: root.line.detail
                font.family: Theme.textFont
                font.pointSize: Theme.px(12.5)
                color: Theme.textSecondary
            }
        }

        property real grant: root.line.granted ? 1 : 0
        Behavior on grant { enabled: root.animated; NumberAnimation { duration: 250; easing.type: Easing.OutQuad } }

        Row {
            objectName: "grantedMark"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 7
            visible: parent.grant > 0
            opacity: parent.grant
            scale: 0.9 + 0.1 * parent.grant
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 7
                height: 7
                radius: 3.5
                color: Theme.green
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Erlaubt")
                font.family: Theme.textFont
                font.pointSize: Theme.px(13)
                color: Theme.textSecondary
            }
        }
        TextButton {
            objectName: "allowButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: parent.grant < 1 && (root.line.requestable || root.line.granted)
            enabled: !root.line.granted
            opacity: 1 - parent.grant
            title: qsTr("Erlauben")
            kind: "plain"
            onClicked: root.requested(root.line.permission)
        }
    }
    Hairline { width: root.width }
}
