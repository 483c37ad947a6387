import QtQuick
import Qt5Compat.GraphicalEffects
import Pello

// A thin track with a blue fill and a white knob; dragging anywhere reports values in `step`s (moved)
// for the page to store in what `value` is bound to.
Item {
    id: root
    property real value: 0
    property real from: 0
    property real to: 1
    property real step: 0.1
    signal moved(real value)

    readonly property bool dragging: drag.pressed
    readonly property real knob: dragging ? 14 : 12
    implicitWidth: 160
    implicitHeight: 20

    property real shown: value
    Behavior on shown { PelloSpring { response: 0.2; dampingFraction: 0.85; epsilon: 0.001 } }
    readonly property real knobX: (to > from ? (shown - from) / (to - from) : 0) * (width - knob)

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width; height: 2; radius: 1
        color: Theme.white(0.12)
    }
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: root.knobX + root.knob / 2; height: 2; radius: 1
        color: Theme.blue
    }
    // Black at 35 %, radius 2, one point down.
    DropShadow {
        objectName: "knobShadow"
        anchors.fill: knobDot
        source: knobDot
        visible: GraphicsInfo.api !== GraphicsInfo.Software
        transparentBorder: true
        verticalOffset: 1
        radius: 2
        samples: 5
        color: Qt.rgba(0, 0, 0, 0.35)
    }
    // The software renderer draws no shader effects: a hard-edged shade one point down instead.
    Rectangle {
        visible: GraphicsInfo.api === GraphicsInfo.Software
        x: knobDot.x; y: knobDot.y + 1
        width: knobDot.width; height: knobDot.height
        radius: knobDot.radius
        color: Qt.rgba(0, 0, 0, 0.25)
    }
    Rectangle {
        id: knobDot
        anchors.verticalCenter: parent.verticalCenter
        x: root.knobX
        width: root.knob; height: width; radius: width / 2
        color: "white"
    }
    MouseArea {
        id: drag
        anchors.fill: parent
        preventStealing: true
        function follow(x) {
            const v = PanelComponents.sliderValue(x, width, root.knob, root.from, root.to, root.step)
            if (v !== root.value)
                root.moved(v)
        }
        onPressed: mouse => follow(mouse.x)
        onPositionChanged: mouse => follow(mouse.x)
    }
}
