import QtQuick
import Qt5Compat.GraphicalEffects
import Pello

// One pin: the service's logo, the agent's label and the state mark on a dark capsule.
Item {
    id: root
    required property string provider
    required property string label
    required property string pinState
    required property string mark
    required property color markColor
    // The widest the capsule may grow (the panel's width less its padding).
    property real maxWidth: 332

    implicitWidth: Math.min(content.implicitWidth + 8 + 14, maxWidth)
    implicitHeight: 38
    width: implicitWidth
    height: implicitHeight

    // The capsule's shadow, then the capsule.
    RectangularGlow {
        x: 0
        y: 6
        width: parent.width
        height: parent.height
        glowRadius: 10
        spread: 0
        cornerRadius: height / 2 + glowRadius
        color: Qt.rgba(0, 0, 0, 0.35)
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        antialiasing: true
        color: Qt.rgba(17 / 255, 17 / 255, 22 / 255, 1)
        border.width: 1
        border.color: Theme.white(0.09)
    }
    Row {
        id: content
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        BrandLogo {
            objectName: "pinLogo"
            provider: root.provider
            width: 22
            height: 22
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "pinLabel"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, root.maxWidth - 8 - 14 - 22 - 10 - 10 - markHolder.width)
            elide: Text.ElideRight
            text: root.label
            textFormat: Text.PlainText
            font.family: Theme.textFont
            font.weight: Font.Medium
            font.pointSize: Theme.px(12.5)
            color: Theme.white(0.92)
        }
        Item {
            id: markHolder
            anchors.verticalCenter: parent.verticalCenter
            width: root.pinState === "working" ? dots.implicitWidth : markText.implicitWidth
            height: Math.max(dots.implicitHeight, markText.implicitHeight)
            WorkingDots {
                id: dots
                objectName: "pinDots"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.pinState === "working"
            }
            Text {
                id: markText
                objectName: "pinMark"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.pinState !== "working"
                text: root.mark
                font.family: Theme.textFont
                font.weight: Font.DemiBold
                font.pointSize: Theme.px(12)
                color: root.markColor
            }
        }
    }
}
