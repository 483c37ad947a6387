import QtQuick
import Pello

// "Datenschutz": what Pello sees and keeps, and the chat history.
Column {
    id: root
    required property PanelModel panel
    readonly property PelloSettings settings: panel.settings

    width: parent ? parent.width : 630

    GroupLabel { text: qsTr("Grundsätze") }

    Repeater {
        model: [
            qsTr("Bildschirm und Mikrofon nur, solange du Strg Alt oder Strg hältst – oder während Pello eine Aufgabe für dich erledigt."),
            qsTr("Bildschirmfotos werden nie gespeichert, weder auf deinem Computer noch bei uns."),
            qsTr("Dein Konto gehört dir. Keine Weitergabe, kein Mitlesen durch deinen Arbeitgeber.")
        ]
        Row {
            id: principle
            required property string modelData
            width: root.width
            topPadding: 6
            bottomPadding: 6
            spacing: 10
            Text {
                id: dash
                text: "—"
                font.family: Theme.textFont
                font.pointSize: Theme.px(13)
                color: Theme.blueSoft
            }
            // Same font as the dash, so both share the first baseline.
            Text {
                id: line
                width: principle.width - dash.width - principle.spacing
                text: principle.modelData
                wrapMode: Text.Wrap
                font: dash.font
                color: Theme.textSecondary
                lineHeightMode: Text.FixedHeight
                lineHeight: metrics.height + 2
                FontMetrics { id: metrics; font: line.font }
            }
        }
    }

    GroupLabel { text: qsTr("Verlauf") }

    PanelRow {
        width: root.width
        title: qsTr("Chatverlauf behalten")
        detail: qsTr("Nur auf diesem Computer, bis du ihn löschst.")
        Switch {
            objectName: "keepHistory"
            isOn: root.settings.keepHistory
            onToggled: on => root.settings.keepHistory = on
        }
    }
    PanelRow {
        width: root.width
        title: qsTr("Chatverlauf löschen")
        detail: qsTr("Entfernt alle Nachrichten sofort.")
        divider: false
        TextButton {
            objectName: "clearHistory"
            kind: "destructive"
            title: qsTr("Löschen")
            onClicked: root.panel.clearHistory()
        }
    }
}
