import QtQuick
import QtQuick.Controls.Basic
import Pello

// The notch's context menu, dark like the panel. Loaded on the first right click, so the controls
// library costs nothing until then.
Menu {
    id: menu
    required property NotchViewModel model

    topPadding: 5
    bottomPadding: 5
    background: Rectangle {
        implicitWidth: 210
        color: Theme.panel
        radius: 8
        border.color: Theme.hairline
    }
    delegate: MenuItem {
        id: item
        implicitHeight: 26
        contentItem: Text {
            leftPadding: 12
            text: item.text
            font.family: Theme.textFont
            font.pixelSize: 13
            color: Theme.textPrimary
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            anchors.fill: parent
            anchors.leftMargin: 5
            anchors.rightMargin: 5
            radius: 5
            color: item.highlighted ? Theme.blue : "transparent"
        }
    }

    Action { text: "Chat"; onTriggered: menu.model.openChat() }
    Action { text: "Einstellungen"; onTriggered: menu.model.openSettings() }
    MenuSeparator {
        contentItem: Rectangle { implicitHeight: 1; color: Theme.hairline }
    }
    Action { text: "Tarvo Pello beenden"; onTriggered: menu.model.quit() }
}
