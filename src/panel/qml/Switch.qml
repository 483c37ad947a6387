import QtQuick
import Qt5Compat.GraphicalEffects
import Pello

// An on/off capsule. A click asks the page to toggle its value (toggled); the knob follows `isOn`
// on a spring (0.28 s, 0.8), so the page's binding stays intact.
Item {
    id: root
    property bool isOn: false
    signal toggled(bool on)

    implicitWidth: 32
    implicitHeight: 19
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: isOn
    Accessible.description: isOn ? qsTr("an") : qsTr("aus")
    Accessible.onToggleAction: toggle()
    Accessible.onPressAction: toggle()

    function toggle() { toggled(!isOn) }

    property real position: isOn ? 1 : 0
    Behavior on position { PelloSpring { response: 0.28; dampingFraction: 0.8; epsilon: 0.002 } }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.isOn ? Theme.blue : Theme.white(0.13)
    }
    // Lifts the knob off the capsule: black at 25 %, radius 1.5, one point down.
    DropShadow {
        objectName: "knobShadow"
        anchors.fill: knob
        source: knob
        visible: GraphicsInfo.api !== GraphicsInfo.Software
        transparentBorder: true
        verticalOffset: 1
        radius: 1.5
        samples: 4
        color: Qt.rgba(0, 0, 0, 0.25)
    }
    // The software renderer draws no shader effects: a hard-edged shade one point down instead.
    Rectangle {
        visible: GraphicsInfo.api === GraphicsInfo.Software
        x: knob.x; y: knob.y + 1
        width: knob.width; height: knob.height
        radius: knob.radius
        color: Qt.rgba(0, 0, 0, 0.2)
    }
    Rectangle {
        id: knob
        width: root.height - 5
        height: width
        radius: width / 2
        y: 2.5
        x: 2.5 + root.position * (root.width - width - 5)
        color: "white"
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.toggle()
    }
}
