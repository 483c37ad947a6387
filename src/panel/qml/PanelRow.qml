import QtQuick
import Pello

// A settings row: title and optional detail on the left, a control on the right, a divider below.
// (Named PanelRow: "Row" is QtQuick's positioner.)
Item {
    id: root
    property string title
    property string detail
    property bool divider: true
    default property alias control: slot.data

    implicitWidth: 400
    implicitHeight: line.height + (divider ? 1 : 0)

    Item {
        id: line
        width: parent.width
        height: Math.max(texts.implicitHeight, slot.childrenRect.height) + 26
        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - slot.childrenRect.width - 24
            spacing: 3
            Text {
                text: root.title
                font.family: Theme.textFont
                font.pointSize: Theme.px(13.5)
                font.weight: Font.Medium
                color: Theme.textPrimary
            }
            Text {
                visible: root.detail.length > 0
                width: parent.width
                text: root.detail
                wrapMode: Text.Wrap
                font.family: Theme.textFont
                font.pointSize: Theme.px(12)
                color: Theme.textSecondary
            }
        }
        Item {
            id: slot
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }
    Hairline {
        visible: root.divider
        anchors.bottom: parent.bottom
        width: parent.width
    }
}
