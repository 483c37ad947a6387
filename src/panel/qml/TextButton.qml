import QtQuick
import Pello

// A text button: "plain" (outlined), "primary" (filled white), "destructive" or "link" (text only).
Item {
    id: root
    property string title
    property string kind: "plain"
    signal clicked()

    readonly property bool hovered: mouse.containsMouse
    readonly property bool boxed: kind === "plain" || kind === "primary"
    implicitWidth: label.implicitWidth + (kind === "primary" ? 26 : kind === "plain" ? 24 : 0)
    implicitHeight: boxed ? 28 : label.implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: clicked()

    property real hover: hovered ? 1 : 0
    Behavior on hover { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }

    Rectangle {
        anchors.fill: parent
        visible: root.boxed
        radius: 7
        color: root.kind === "primary" ? Theme.white(0.92 + 0.08 * root.hover) : "transparent"
        border.width: root.kind === "plain" ? 1 : 0
        border.color: Theme.white(0.16 + 0.14 * root.hover)
    }
    Text {
        id: label
        anchors.centerIn: parent
        text: root.title
        font.family: Theme.textFont
        font.pointSize: Theme.px(12.5)
        font.weight: Font.Medium
        font.underline: root.kind === "link" && root.hovered
        color: root.kind === "primary" ? Qt.rgba(11 / 255, 11 / 255, 15 / 255, 1)
             : root.kind === "destructive" ? Qt.rgba(Theme.red.r, Theme.red.g, Theme.red.b, 0.85 + 0.15 * root.hover)
             : root.kind === "link" ? Theme.blueSoft : Theme.textPrimary
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
