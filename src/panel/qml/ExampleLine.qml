import QtQuick
import Pello

// An example request as a full-width button: the text, an arrow at the far end, a hairline below.
// Hovering brightens the text and nudges the arrow right in the soft blue (ease-out, 0.15 s).
Item {
    id: root
    property string text
    signal clicked()

    implicitWidth: 400
    implicitHeight: label.implicitHeight + 22 + 1
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: clicked()

    property real hover: mouse.containsMouse ? 1 : 0
    Behavior on hover { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }

    function mix(a, b, t) {
        return Qt.rgba(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t)
    }

    Text {
        id: label
        y: 11
        width: parent.width - arrow.width - 16
        text: root.text
        elide: Text.ElideRight
        font.family: Theme.textFont
        font.pointSize: Theme.px(13.5)
        color: root.mix(Theme.textSecondary, Theme.textPrimary, root.hover)
    }
    Text {
        id: arrow
        y: 11
        x: parent.width - width + 3 * root.hover
        text: "→"
        font: label.font
        color: root.mix(Theme.textTertiary, Theme.blueSoft, root.hover)
    }
    Hairline {
        anchors.bottom: parent.bottom
        width: parent.width
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
