import QtQuick
import Pello

// "Berechtigungen": what Pello may use on this computer, read again every second while the page shows.
Column {
    id: root
    required property PanelModel panel

    width: parent ? parent.width : 630

    PermissionsModel {
        id: permissions
        objectName: "permissions"
        panel: root.panel
        active: root.visible
    }

    GroupLabel { text: qsTr("Dieser Computer") }

    Repeater {
        model: permissions
        Column {
            id: entry
            required property string permission
            required property int access
            required property string title
            required property string detail
            required property bool divider
            objectName: "permission:" + permission
            width: root.width

            PanelRow {
                width: parent.width
                title: entry.title
                detail: entry.detail
                divider: entry.divider
                Loader {
                    sourceComponent: entry.access === PermissionsModel.Granted ? granted
                                   : entry.access === PermissionsModel.Openable ? allow : unavailable
                }
            }
            Component {
                id: granted
                Row {
                    objectName: "granted"
                    spacing: 6
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 6
                        height: 6
                        radius: 3
                        color: Theme.green
                    }
                    Text {
                        text: qsTr("Erlaubt")
                        font.family: Theme.textFont
                        font.pointSize: Theme.px(12.5)
                        color: Theme.textSecondary
                    }
                }
            }
            Component {
                id: allow
                TextButton {
                    objectName: "allow"
                    kind: "primary"
                    title: qsTr("Erlauben")
                    onClicked: permissions.open(entry.permission)
                }
            }
            // Nothing here can grant it; the detail says why.
            Component {
                id: unavailable
                Text {
                    objectName: "unavailable"
                    text: qsTr("Nicht verfügbar")
                    font.family: Theme.textFont
                    font.pointSize: Theme.px(12.5)
                    color: Theme.textTertiary
                }
            }
        }
    }
}
