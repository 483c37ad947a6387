import QtQuick
import Pello

// The logo of a service by the agent's provider name; unknown providers get their initial on a blue disc.
Item {
    id: root
    property string provider

    implicitWidth: 22
    implicitHeight: 22

    BrandMark {
        id: mark
        anchors.fill: parent
        provider: root.provider
        visible: kind !== BrandMark.None
    }
    Rectangle {
        visible: !mark.visible
        anchors.centerIn: parent
        width: Math.min(parent.width, parent.height)
        height: width
        radius: width / 2
        color: Theme.blue
        Text {
            anchors.centerIn: parent
            text: mark.letter
            font.family: Theme.textFont
            font.pointSize: Theme.px(11)
            font.weight: Font.Bold
            color: "white"
        }
    }
}
