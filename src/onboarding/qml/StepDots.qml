import QtQuick
import Pello

// One capsule per step: the current one wide and blue, earlier ones brighter than later ones.
Row {
    id: root
    property var dots: []
    property bool animated: true
    spacing: 6

    Repeater {
        model: root.dots
        Rectangle {
            id: dot
            required property var modelData
            objectName: "stepDot"
            height: 6
            radius: 3
            width: modelData.wide ? 18 : 6
            property real blueness: modelData.blue ? 1 : 0
            property real alpha: modelData.alpha
            color: Qt.rgba(1 + (Theme.blue.r - 1) * blueness, 1 + (Theme.blue.g - 1) * blueness,
                           1 + (Theme.blue.b - 1) * blueness, alpha)
            Behavior on width { enabled: root.animated; PelloSpring { response: 0.35; dampingFraction: 0.8; epsilon: 0.05 } }
            Behavior on blueness { enabled: root.animated; PelloSpring { response: 0.35; dampingFraction: 0.8; epsilon: 0.005 } }
            Behavior on alpha { enabled: root.animated; PelloSpring { response: 0.35; dampingFraction: 0.8; epsilon: 0.005 } }
        }
    }
}
