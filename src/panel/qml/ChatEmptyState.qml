import QtQuick
import Pello

// Before the first question: what Pello does, three examples to send with one click, and the keys for
// talking and dictating; vertically centred, aligned to the leading edge.
Item {
    id: root
    required property ChatModel chat

    Column {
        objectName: "emptyState"
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width

        Text {
            text: qsTr("Frag einfach.")
            font.family: Theme.textFont
            font.pointSize: Theme.px(30)
            font.weight: Font.DemiBold
            font.letterSpacing: -0.6
            color: Theme.textPrimary
        }
        Item { width: 1; height: 8 }
        Text {
            id: blurb
            width: Math.min(parent.width, 460)
            text: qsTr("Pello sieht deinen Bildschirm, wenn du fragst. Er erklärt, zeigt und zeichnet – oder macht es für dich.")
            wrapMode: Text.Wrap
            font.family: Theme.textFont
            font.pointSize: Theme.px(13.5)
            color: Theme.textSecondary
            lineHeightMode: Text.FixedHeight
            lineHeight: bodyMetrics.height + 3
            FontMetrics { id: bodyMetrics; font: blurb.font }
        }
        Item { width: 1; height: 26 }
        Column {
            width: parent.width
            Repeater {
                model: root.chat.examples
                ExampleLine {
                    required property string modelData
                    objectName: "example"
                    width: parent.width
                    text: modelData
                    onClicked: root.chat.sendExample(modelData)
                }
            }
        }
        Item { width: 1; height: 22 }
        Row {
            objectName: "chatKeyHint"
            spacing: 8
            // The labels a German keyboard prints on Control and Alt.
            KeyCap { label: qsTr("Strg") }
            KeyCap { label: qsTr("Alt") }
            Hint { text: qsTr("halten und sprechen") }
            Hint { text: "·" }
            KeyCap { label: qsTr("Strg") }
            Hint { text: qsTr("halten und diktieren") }
        }
    }

    component Hint: Text {
        anchors.verticalCenter: parent.verticalCenter
        font.family: Theme.textFont
        font.pointSize: Theme.px(12)
        color: Theme.textTertiary
    }
}
