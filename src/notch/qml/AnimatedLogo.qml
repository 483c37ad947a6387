import QtQuick
import Qt5Compat.GraphicalEffects
import Pello

// The brand mark, breathing with the voice level while listening, dictating or speaking and blinking
// sideways while thinking. Its frame timer runs only while it moves.
Item {
    id: root
    property string phase: "idle"
    property real level: 0
    property real logoHeight: 13

    implicitWidth: 1.5195454545454545 * logoHeight
    implicitHeight: logoHeight
    width: implicitWidth
    height: implicitHeight

    property real smoothLevel: level
    Behavior on smoothLevel { PelloSpring { stiffness: 170; dampingConstant: 22; epsilon: 0.002 } }

    property real t: 0
    readonly property bool voiced: phase === "listening" || phase === "dictating" || phase === "speaking"
    readonly property bool moving: voiced || phase === "thinking"
    readonly property real b: 0.03 * Math.sin(2.4 * t)
    readonly property real discScale: voiced ? 1 + 0.6 * b + 0.08 * smoothLevel : 1
    readonly property real ellipseScaleX: voiced ? 1 + b + 0.2 * smoothLevel
                                                 : phase === "thinking" ? 0.35 + 0.65 * Math.abs(Math.cos(2.2 * t)) : 1
    readonly property real ellipseScaleY: voiced ? 1 + b + 0.2 * smoothLevel : 1
    readonly property bool glowing: phase !== "idle"
    readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software

    FrameAnimation {
        running: root.moving && root.visible && !root.software
        onTriggered: root.t = (Date.now() % 3600000) / 1000
    }
    // The software renderer is not paced by the display: a frame-driven clock would draw as fast as the CPU
    // allows. There the slow breathing steps at 30 Hz.
    Timer {
        running: root.moving && root.visible && root.software
        interval: 33
        repeat: true
        onTriggered: root.t = (Date.now() % 3600000) / 1000
    }

    Item {
        id: mark
        anchors.fill: parent
        // Glowing, the shadow effect draws the mark with its glow; the software renderer draws no effects.
        visible: !root.glowing || root.software
        TarvoMark {
            anchors.fill: parent
            part: TarvoMark.HalfDisc
            color: Theme.blue
            transform: Scale { origin.x: mark.width; origin.y: mark.height / 2; xScale: root.discScale; yScale: root.discScale }
        }
        TarvoMark {
            anchors.fill: parent
            part: TarvoMark.Ellipse
            color: Theme.blue
            transform: Scale {
                origin.x: mark.width * 0.69; origin.y: mark.height / 2
                xScale: root.ellipseScaleX; yScale: root.ellipseScaleY
            }
        }
    }
    DropShadow {
        anchors.fill: mark
        source: mark
        visible: root.glowing && !root.software
        transparentBorder: true
        radius: 4 + 4 * root.smoothLevel
        samples: 1 + 2 * Math.ceil(radius)
        color: Qt.rgba(Theme.blue.r, Theme.blue.g, Theme.blue.b, Math.min(1, 0.55 + 0.35 * root.smoothLevel))
    }
}
