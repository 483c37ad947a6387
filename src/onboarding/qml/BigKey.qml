import QtQuick
import Pello

// A large key cap that breathes: its blue outline brightens and it sinks a little, in time with t.
Item {
    id: root
    property string symbol
    property string name
    // Seconds, from the view's frame clock.
    property real t: 0
    readonly property real s: 0.5 + 0.5 * Math.sin(2.2 * t)

    implicitWidth: 96
    implicitHeight: 68

    Rectangle {
        id: cap
        width: 96
        height: 68
        y: 1.5 * root.s
        radius: 12
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(32 / 255, 32 / 255, 39 / 255, 1) }
            GradientStop { position: 1; color: Qt.rgba(20 / 255, 20 / 255, 25 / 255, 1) }
        }
        border.width: 1
        border.color: Qt.rgba(Theme.blue.r, Theme.blue.g, Theme.blue.b, 0.25 + 0.25 * root.s)

        Text {
            x: 11
            y: 11
            text: root.symbol
            font.pointSize: Theme.px(18)
            font.weight: Font.Medium
            color: Theme.textPrimary
        }
        Text {
            x: 11
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 11
            text: root.name
            font.family: Theme.monoFont
            font.pointSize: Theme.px(11)
            font.weight: Font.Medium
            color: Theme.textPrimary
        }
    }
}
