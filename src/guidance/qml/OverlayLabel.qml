import QtQuick
import Pello

// The white text on a pill of the agent colour beside the cursor and the shapes.
Rectangle {
    id: pill
    property alias text: label.text

    width: label.implicitWidth + 20
    height: label.implicitHeight + 10
    radius: 7
    antialiasing: true

    Text {
        id: label
        x: 10
        y: 5
        color: "white"
        font.family: Theme.textFont
        font.pointSize: Theme.px(13)
        font.weight: Font.Medium
    }
}
