import QtQuick
import Pello

// A keyboard key with a lower lip, for key hints.
Item {
    id: root
    property string label
    // The label's colour; a disabled button dims it with its own label.
    property color textColor: Theme.textPrimary

    implicitWidth: Math.max(22, text.implicitWidth + 14)
    implicitHeight: 22

    Rectangle {
        anchors.fill: parent
        radius: 5
        color: Theme.white(0.06)
        border.width: 1
        border.color: Theme.white(0.14)
    }
    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 2; rightMargin: 2 }
        height: 2
        color: Theme.white(0.08)
    }
    Text {
        id: text
        anchors.centerIn: parent
        text: root.label
        font.family: Theme.monoFont
        font.pointSize: Theme.px(11)
        font.weight: Font.Medium
        color: root.textColor
    }
}
