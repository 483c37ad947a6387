import QtQuick
import Pello

// The upper-case heading of a group of rows.
Item {
    id: root
    property string text
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight + 26
    Text {
        id: label
        y: 22
        text: root.text.toUpperCase()
        font.family: Theme.monoFont
        font.pointSize: Theme.px(10)
        font.weight: Font.Medium
        font.letterSpacing: 1.2
        color: Theme.textTertiary
    }
}
