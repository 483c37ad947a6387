import QtQuick
import Pello

// The two tabs over the open panel; the current one in medium weight and primary white.
Row {
    id: root
    property PelloState pello: null
    spacing: 14

    Tab { objectName: "chatTab"; panel: "chat"; title: qsTr("Chat") }
    Tab { objectName: "settingsTab"; panel: "settings"; title: qsTr("Einstellungen") }

    component Tab: Text {
        id: tab
        property string panel
        property string title
        readonly property bool selected: root.pello !== null && root.pello.panel === panel
        anchors.verticalCenter: parent.verticalCenter
        text: title
        font.family: Theme.textFont
        font.pointSize: Theme.px(12.5)
        font.weight: selected ? Font.Medium : Font.Normal
        color: selected ? Theme.textPrimary : Theme.textTertiary
        Accessible.role: Accessible.PageTab
        Accessible.name: title
        Accessible.selected: selected
        Accessible.onPressAction: choose()
        function choose() {
            if (root.pello)
                root.pello.panel = panel
        }
        MouseArea {
            anchors.fill: parent
            anchors.margins: -5
            cursorShape: Qt.PointingHandCursor
            onClicked: tab.choose()
        }
    }
}
