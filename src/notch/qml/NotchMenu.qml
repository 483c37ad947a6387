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
    // The window takes the pointer only where the notch and this menu are, so it needs the menu's place.
    function reportArea() {
        const corner = menu.background.mapToItem(null, 0, 0)
        model.menuArea = Qt.rect(corner.x, corner.y, menu.background.width, menu.background.height)
    }
    onAboutToShow: reportArea()
    onOpened: reportArea()
    onClosed: model.menuArea = Qt.rect(0, 0, 0, 0)
    Connections {
        target: menu.model
        function onMenuCloseRequested() { menu.close() }
    }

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

    Action { text: qsTr("Chat"); onTriggered: menu.model.openChat() }
    Action { text: qsTr("Einstellungen"); onTriggered: menu.model.openSettings() }
    MenuSeparator {
        topPadding: 4
        bottomPadding: 4
        contentItem: Rectangle { implicitHeight: 1; color: Theme.hairline }
    }
    Action { text: qsTr("Tarvo Pello beenden"); onTriggered: menu.model.quit() }
}
