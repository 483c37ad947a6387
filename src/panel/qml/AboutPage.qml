import QtQuick
import Pello

// "Über": the app's name and version, starting at login, the server, quitting, and what this session cost.
Column {
    id: root
    required property PanelModel panel
    readonly property PelloSettings settings: panel.settings

    width: parent ? parent.width : 630

    AboutPageController {
        id: controller
        panel: root.panel
    }

    Row {
        topPadding: 14
        bottomPadding: 14
        spacing: 14
        TarvoMark {
            anchors.verticalCenter: parent.verticalCenter
            width: 34
            height: 22
            part: TarvoMark.Both
            color: Theme.blue
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                text: qsTr("Tarvo Pello")
                font.family: Theme.textFont
                font.pointSize: Theme.px(15)
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
            Text {
                text: qsTr("Version 0.2 · Alpha")
                font.family: Theme.monoFont
                font.pointSize: Theme.px(11)
                color: Theme.textTertiary
            }
        }
    }

    Hairline { width: root.width }

    PanelRow {
        objectName: "launchRow"
        width: root.width
        title: qsTr("Beim Anmelden starten")
        detail: controller.launchDetail
        // The store reads the login item back, so a refused registration leaves the switch off.
        Switch {
            objectName: "launchAtLogin"
            isOn: root.settings.launchAtLogin
            onToggled: on => root.settings.setLaunchAtLogin(on)
        }
    }
    PanelRow {
        width: root.width
        title: qsTr("Server")
        detail: controller.serverDetail
        Segmented {
            objectName: "server"
            options: [{ id: "prod", label: qsTr("Tarvo") }, { id: "dev", label: qsTr("Dev") }]
            selection: root.settings.server
            onSelected: id => root.settings.server = id
        }
    }
    PanelRow {
        width: root.width
        title: qsTr("Pello beenden")
        detail: qsTr("Er startet wieder, wenn du die App öffnest.")
        divider: false
        TextButton {
            objectName: "quit"
            kind: "destructive"
            title: qsTr("Beenden")
            onClicked: root.panel.quit()
        }
    }

    GroupLabel { text: qsTr("Kosten dieser Sitzung (intern)") }

    Item {
        width: root.width
        height: perMinute.height + 4
        Text {
            id: perMinute
            objectName: "costPerMinute"
            y: 4
            text: controller.costPerMinute
            font.family: Theme.textFont
            font.pointSize: Theme.px(30)
            font.weight: Font.DemiBold
            font.letterSpacing: -0.6
            color: Theme.textPrimary
        }
        Text {
            anchors.left: perMinute.right
            anchors.leftMargin: 10
            anchors.baseline: perMinute.baseline
            text: qsTr("pro Gesprächsminute, gemessen")
            font.family: Theme.textFont
            font.pointSize: Theme.px(12.5)
            color: Theme.textSecondary
        }
    }

    Row {
        topPadding: 12
        bottomPadding: 12
        spacing: 22
        Repeater {
            model: controller.costCells
            Column {
                required property var modelData
                objectName: "cost:" + modelData.label
                spacing: 3
                Text {
                    text: modelData.label.toUpperCase()
                    font.family: Theme.monoFont
                    font.pointSize: Theme.px(9.5)
                    font.letterSpacing: 1
                    color: Theme.textTertiary
                }
                Text {
                    objectName: "amount"
                    text: modelData.amount
                    font.family: Theme.monoFont
                    font.pointSize: Theme.px(12.5)
                    color: Theme.textSecondary
                }
            }
        }
    }
}
