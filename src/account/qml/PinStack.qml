import QtQuick
import Pello

// The pins stacked upward from the bottom-right corner: a new pin slides in from the right at the bottom
// and pushes the older ones up with a spring; a finished one slides out to the right and fades.
Item {
    id: root
    required property PinModel pins
    // Everything at rest at once, for the design snapshots.
    property bool still: false

    ListView {
        id: list
        anchors.fill: parent
        anchors.margins: 4
        interactive: false
        verticalLayoutDirection: ListView.BottomToTop
        spacing: 8
        model: root.pins

        delegate: PinRow {
            id: row
            objectName: "pinRow"
            required property string pinId
            // 0: out beyond the trailing edge and transparent; 1: in place.
            property real entered: 1
            x: ListView.view.width - width
            maxWidth: ListView.view.width
            opacity: entered
            transform: Translate { x: (1 - row.entered) * (row.width + 16) }
        }

        add: Transition {
            enabled: !root.still
            PelloSpring { property: "entered"; from: 0; to: 1; response: 0.42; dampingFraction: 0.82; epsilon: 0.002 }
        }
        addDisplaced: Transition {
            enabled: !root.still
            PelloSpring { property: "y"; response: 0.42; dampingFraction: 0.82; epsilon: 0.25 }
        }
        remove: Transition {
            NumberAnimation {
                property: "entered"
                to: 0
                duration: 300
                easing.type: Easing.Bezier
                easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
            }
        }
        removeDisplaced: Transition {
            NumberAnimation {
                property: "y"
                duration: 300
                easing.type: Easing.Bezier
                easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
            }
        }
    }
}
