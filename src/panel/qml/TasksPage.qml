import QtQuick
import Pello

// "Aufgaben": what Pello does regularly, with a switch and a delete button each, and the latest results.
Column {
    id: root
    required property PanelModel panel

    TasksPageModel {
        id: pageModel
        panel: root.panel
    }
    // Shown anew, fetched anew.
    Component.onCompleted: pageModel.shown()

    Text {
        id: intro
        width: root.width
        topPadding: 6
        wrapMode: Text.Wrap
        lineHeightMode: Text.FixedHeight
        lineHeight: Math.ceil(introMetrics.height) + 3
        text: qsTr("Sag Pello einfach, was er regelmäßig tun soll, zum Beispiel: „Fass mir jeden Morgen um 8 meine neuen Mails zusammen.“ Das Ergebnis erscheint in der Notch.")
        font.family: Theme.textFont
        font.pointSize: Theme.px(13)
        color: Theme.textSecondary
        FontMetrics {
            id: introMetrics
            font: intro.font
        }
    }

    GroupLabel { text: qsTr("Aufgaben") }
    Text {
        objectName: "tasksEmpty"
        visible: pageModel.emptyText.length > 0
        topPadding: 10
        bottomPadding: 10
        text: pageModel.emptyText
        font.family: Theme.textFont
        font.pointSize: Theme.px(12.5)
        color: Theme.textTertiary
    }
    Repeater {
        model: pageModel.tasks
        PanelRow {
            required property var modelData
            objectName: "taskRow"
            width: root.width
            title: modelData.title
            detail: modelData.scheduleText
            Row {
                spacing: 14
                Switch {
                    anchors.verticalCenter: parent.verticalCenter
                    isOn: modelData.enabled
                    onToggled: on => pageModel.setEnabled(modelData.id, on)
                }
                TextButton {
                    anchors.verticalCenter: parent.verticalCenter
                    title: qsTr("Löschen")
                    kind: "destructive"
                    onClicked: pageModel.remove(modelData.id)
                }
            }
        }
    }

    GroupLabel {
        visible: pageModel.results.length > 0
        text: qsTr("Zuletzt")
    }
    Repeater {
        model: pageModel.results
        Column {
            required property var modelData
            objectName: "resultEntry"
            width: root.width
            Column {
                topPadding: 10
                bottomPadding: 10
                width: parent.width
                spacing: 4
                Text {
                    text: modelData.taskTitle
                    font.family: Theme.textFont
                    font.pointSize: Theme.px(13)
                    font.weight: Font.Medium
                    color: Theme.textPrimary
                }
                Text {
                    width: parent.width
                    text: modelData.text
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                    font.family: Theme.textFont
                    font.pointSize: Theme.px(12.5)
                    color: Theme.textSecondary
                }
            }
            Hairline { width: parent.width }
        }
    }
}
