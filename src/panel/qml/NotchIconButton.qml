import QtQuick
import Pello

// A round icon button of the notch's top row; `label` is its tooltip and accessible name.
Item {
    id: root
    property string glyph: "close" // "close", "settings" or "chat"
    property string label
    signal clicked()

    implicitWidth: 24
    implicitHeight: 24
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: clicked()

    readonly property bool hovered: mouse.containsMouse

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.white(root.hovered ? 0.12 : 0.06)
    }
    // The glyph's 10 × 10 design square sits in the centre; the item is larger, so no stroke is cut off.
    NotchGlyph {
        anchors.centerIn: parent
        size: 10
        glyph: root.glyph
        color: Theme.white(root.hovered ? 0.95 : 0.6)
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
}
