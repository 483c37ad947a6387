import QtQuick
import Qt5Compat.GraphicalEffects
import Pello

// The edge glow: the trimmed half frames' soft strokes coloured by a slowly turning gradient, breathing
// with the voice level. Nothing runs while the glow is withdrawn.
Item {
    id: root
    required property GlowModel model
    readonly property real reveal: model.reveal

    property real smoothLevel: model.state.level
    Behavior on smoothLevel { PelloSpring { stiffness: 110; dampingConstant: 20; epsilon: 0.002 } }

    property real t: 0
    FrameAnimation {
        running: root.reveal > 0
        onTriggered: root.t = (Date.now() % 900000) / 1000
    }

    EdgeGlowStrokes {
        id: strokes
        anchors.fill: parent
        reveal: root.reveal
        cornerRadius: root.model.cornerRadius
        // Half resolution: the glow is soft, and the strokes repaint on every step of the reveal.
        textureSize: Qt.size(Math.max(1, width / 2), Math.max(1, height / 2))
    }
    // The effect reads the strokes as a texture; handing it the painted item itself does not render.
    ShaderEffectSource {
        id: mask
        anchors.fill: parent
        sourceItem: strokes
        hideSource: true
        visible: false
    }
    ConicalGradient {
        anchors.fill: parent
        source: mask
        visible: root.reveal > 0
        angle: 24 * root.t
        opacity: (0.6 + 0.4 * root.smoothLevel) * root.model.settings.glowIntensity * Math.min(3 * root.reveal, 1)
        gradient: Gradient {
            GradientStop { position: 0 / 6; color: Theme.glow[0] }
            GradientStop { position: 1 / 6; color: Theme.glow[1] }
            GradientStop { position: 2 / 6; color: Theme.glow[2] }
            GradientStop { position: 3 / 6; color: Theme.glow[3] }
            GradientStop { position: 4 / 6; color: Theme.glow[4] }
            GradientStop { position: 5 / 6; color: Theme.glow[5] }
            GradientStop { position: 6 / 6; color: Theme.glow[6] }
        }
    }
}
