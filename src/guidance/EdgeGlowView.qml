import QtQuick
import Qt5Compat.GraphicalEffects
import Pello

// The edge glow: the trimmed half frames' soft strokes coloured by a slowly turning gradient, breathing
// with the voice level. Nothing runs while the glow is withdrawn.
Item {
    id: root
    required property GlowModel model
    readonly property real reveal: model.reveal
    // Qt Quick's software renderer draws no shader effects and redraws only what changed: there the strokes
    // colour themselves, in four bands along the edges, and the gradient turns at a lower rate.
    readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software
    readonly property real glowOpacity: (0.6 + 0.4 * root.smoothLevel) * root.model.settings.glowIntensity
                                        * Math.min(3 * root.reveal, 1)

    property real smoothLevel: model.state.level
    Behavior on smoothLevel { PelloSpring { stiffness: 110; dampingConstant: 20; epsilon: 0.002 } }

    property real t: 0
    FrameAnimation {
        running: root.reveal > 0 && !root.software
        onTriggered: root.t = (Date.now() % 900000) / 1000
    }
    Timer {
        running: root.reveal > 0 && root.software
        interval: 66
        repeat: true
        triggeredOnStart: true
        onTriggered: root.t = (Date.now() % 900000) / 1000
    }

    Loader {
        anchors.fill: parent
        active: !root.software
        sourceComponent: Item {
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
                opacity: root.glowOpacity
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
    }

    // The halo reaches 53 px in from the edge (half its widest stroke).
    readonly property real band: 56
    Repeater {
        model: root.software ? [Qt.rect(0, 0, root.width, root.band),
                                Qt.rect(0, root.height - root.band, root.width, root.band),
                                Qt.rect(0, root.band, root.band, root.height - 2 * root.band),
                                Qt.rect(root.width - root.band, root.band, root.band, root.height - 2 * root.band)] : []
        EdgeGlowStrokes {
            required property rect modelData
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            visible: root.reveal > 0
            frame: Qt.rect(-x, -y, root.width, root.height)
            reveal: root.reveal
            cornerRadius: root.model.cornerRadius
            colors: Theme.glow
            angle: 24 * root.t
            opacity: root.glowOpacity
            textureSize: Qt.size(Math.max(1, width / 2), Math.max(1, height / 2))
        }
    }
}
