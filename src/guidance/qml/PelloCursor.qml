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

    readonly property size glyphSize: style === "dot" ? Qt.size(16, 16) : style === "ring" ? Qt.size(30, 30)
                                                                                            : Qt.size(20, 26)
    // Room around the glyph in the shadow's layer for the outlines, which are centred on its edges.
    readonly property real pad: 4

    // The glyph's hot spot sits on the anchor: the arrow's tip, the dot's and ring's centre.
    Item {
        x: (cursor.style === "arrow" ? 0 : -cursor.glyphSize.width / 2) - cursor.pad
        y: (cursor.style === "arrow" ? 0 : -cursor.glyphSize.height / 2) - cursor.pad
        width: cursor.glyphSize.width + 2 * cursor.pad
        height: cursor.glyphSize.height + 2 * cursor.pad
        // The software renderer draws no layer effects: there the glyph goes without its shadow.
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.samples: 4
        layer.effect: DropShadow {
            transparentBorder: true
            color: Qt.rgba(0, 0, 0, 0.28)
            radius: 4
            samples: 9
            verticalOffset: 2
        }

        Item {
            id: glyph
            objectName: "cursorGlyph"
            x: cursor.pad
            y: cursor.pad
            width: cursor.glyphSize.width
            height: cursor.glyphSize.height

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
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: -1.25
                    radius: width / 2
                    color: "transparent"
                    antialiasing: true
                    border.color: "white"
                    border.width: 2.5
                }
            }
            Rectangle {
                visible: cursor.style === "ring"
                anchors.fill: parent
                radius: width / 2
                color: Qt.alpha(cursor.color, 0.12)
                antialiasing: true
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: -1.5
                    radius: width / 2
                    color: "transparent"
                    antialiasing: true
                    border.color: cursor.color
                    border.width: 3
                }
            }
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
