import QtQuick
import Qt5Compat.GraphicalEffects
import Pello

// The whiteboard: a sheet of paper with a dot grid, a handwritten title and a close button, on which the
// items draw themselves in turn. It slides up into place while shown and down out of the window when not.
Item {
    id: root
    required property WhiteboardModel whiteboard
    required property PelloSettings settings
    // Everything at rest at once, for the design snapshots: the board in place, every item drawn.
    property bool still: false

    readonly property bool dark: settings.whiteboardDark
    readonly property color paper: WhiteboardStyle.paper(dark)
    readonly property color ink: WhiteboardStyle.ink(dark)
    readonly property rect sheetRect: whiteboard.board

    function faded(color, opacity) {
        return Qt.rgba(color.r, color.g, color.b, color.a * opacity)
    }

    // 0: away (one board height and 60 points lower, transparent); 1: in place.
    property real reveal: still || whiteboard.shown ? 1 : 0
    Behavior on reveal {
        id: slide
        enabled: !root.still
        // Sliding in (towards 1) and sliding away have springs of their own.
        PelloSpring {
            response: slide.targetValue > 0.5 ? 0.55 : 0.45
            dampingFraction: slide.targetValue > 0.5 ? 0.86 : 0.9
            epsilon: 0.0005
        }
    }

    Item {
        id: sheet
        objectName: "whiteboardSheet"
        x: root.sheetRect.x
        y: root.sheetRect.y + (1 - root.reveal) * (root.sheetRect.height + 60)
        width: root.sheetRect.width
        height: root.sheetRect.height
        opacity: Math.max(0, Math.min(1, root.reveal))
        visible: opacity > 0

        // The shadow under the paper: soft, below and around it.
        RectangularGlow {
            x: 0
            y: 18
            width: parent.width
            height: parent.height
            glowRadius: 30
            spread: 0
            cornerRadius: 22 + glowRadius
            color: Qt.rgba(0, 0, 0, 0.35)
        }
        Rectangle {
            anchors.fill: parent
            radius: 22
            antialiasing: true
            color: root.paper
        }
        WhiteboardGrid {
            anchors.fill: parent
            color: WhiteboardStyle.gridDot(root.dark)
        }
        Rectangle {
            anchors.fill: parent
            radius: 22
            antialiasing: true
            color: "transparent"
            border.width: 1
            border.color: WhiteboardStyle.border(root.dark)
        }

        Text {
            id: title
            objectName: "whiteboardTitle"
            x: 30
            y: 22
            width: Math.min(implicitWidth, closeButton.x - 12 - x)
            elide: Text.ElideRight
            text: root.whiteboard.displayTitle
            font.family: "Caveat"
            font.weight: Font.DemiBold
            font.pointSize: Theme.px(34)
            color: root.ink
        }
        // The whole capsule is the button; it sits on the title's baseline.
        Item {
            id: closeButton
            objectName: "whiteboardClose"
            x: parent.width - 30 - width
            y: title.y + title.baselineOffset - (closeLabel.y + closeLabel.baselineOffset)
            width: closeLabel.implicitWidth + 24
            height: 28
            Rectangle {
                anchors.fill: parent
                radius: height / 2
                antialiasing: true
                color: "transparent"
                border.width: 1
                border.color: root.faded(root.ink, 0.18)
            }
            Text {
                id: closeLabel
                anchors.centerIn: parent
                text: qsTr("Schließen")
                font.family: Theme.textFont
                font.weight: Font.Medium
                font.pointSize: Theme.px(12)
                color: root.faded(root.ink, 0.55)
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.whiteboard.requestClose()
            }
        }

        Repeater {
            model: root.whiteboard
            delegate: WhiteboardItemView {
                whiteboard: root.whiteboard
                area: Qt.rect(30, 80, sheet.width - 60, sheet.height - 110)
                dark: root.dark
                reduceMotion: root.settings.reduceMotion
                still: root.still
            }
        }
    }
}
