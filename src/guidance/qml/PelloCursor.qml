import QtQuick
import Qt5Compat.GraphicalEffects
import Pello

// The agent's cursor: a 1 × 1 anchor with the glyph on it and the label hanging down to the right,
// all scaled by `scale` about the anchor. Also the preview on the interface settings page.
Item {
    id: cursor
    // "arrow", "dot" or "ring".
    property string style: "arrow"
    property color color: Theme.blue
    // "" for none.
    property string label: ""
    // The last label shown, kept while it fades out.
    property string shownLabel: label
    onLabelChanged: if (label !== "") shownLabel = label

    width: 1
    height: 1
    transformOrigin: Item.TopLeft

    // The glyph's hot spot sits on the anchor: the arrow's tip, the dot's and ring's centre.
    Item {
        id: glyph
        objectName: "cursorGlyph"
        readonly property size size: cursor.style === "dot" ? Qt.size(16, 16)
                                   : cursor.style === "ring" ? Qt.size(30, 30) : Qt.size(20, 26)
        x: cursor.style === "arrow" ? 0 : -size.width / 2
        y: cursor.style === "arrow" ? 0 : -size.height / 2
        width: size.width
        height: size.height

        layer.enabled: true
        layer.samples: 4
        layer.effect: DropShadow {
            transparentBorder: true
            color: Qt.rgba(0, 0, 0, 0.28)
            radius: 4
            samples: 9
            verticalOffset: 2
        }

        CursorArrow {
            visible: cursor.style !== "dot" && cursor.style !== "ring"
            color: cursor.color
        }
        Rectangle {
            visible: cursor.style === "dot"
            anchors.fill: parent
            radius: width / 2
            color: cursor.color
            antialiasing: true
            border.color: "white"
            border.width: 2.5
        }
        Rectangle {
            visible: cursor.style === "ring"
            anchors.fill: parent
            radius: width / 2
            color: Qt.alpha(cursor.color, 0.12)
            antialiasing: true
            border.color: cursor.color
            border.width: 3
        }
    }

    OverlayLabel {
        id: pill
        objectName: "cursorLabel"
        x: 26
        y: 26
        color: cursor.color
        text: cursor.shownLabel
        opacity: cursor.label !== "" ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }
}
