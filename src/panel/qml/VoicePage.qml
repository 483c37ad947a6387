import QtQuick
import Pello

// "Stimme": the voice, a sample of each, the speaking rate and the language Pello expects first.
Column {
    id: root
    required property PanelModel panel
    readonly property PelloSettings settings: panel.settings

    width: parent ? parent.width : 630

    VoicePageModel {
        id: voices
        objectName: "voices"
        panel: root.panel
    }

    GroupLabel { text: qsTr("Stimme") }

    Repeater {
        model: voices
        Column {
            id: entry
            required property string name
            required property string description
            required property bool selected
            required property bool standard
            required property string previewTitle
            objectName: "voice:" + name
            width: root.width

            Item {
                width: parent.width
                height: Math.max(label.height, preview.height) + 24

                // The whole row up to the sample button chooses the voice.
                MouseArea {
                    objectName: "choose"
                    anchors { left: parent.left; right: preview.left; top: parent.top; bottom: parent.bottom }
                    cursorShape: Qt.PointingHandCursor
                    onClicked: voices.choose(entry.name)
                }
                Row {
                    id: label
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    // The choice eases out over 0.15 s.
                    Item {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 15
                        height: 15
                        Rectangle {
                            anchors.fill: parent
                            radius: width / 2
                            color: "transparent"
                            border.width: 1.5
                            border.color: entry.selected ? Theme.blue : Theme.white(0.25)
                            antialiasing: true
                            Behavior on border.color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
                        }
                        Rectangle {
                            anchors.centerIn: parent
                            width: 8
                            height: 8
                            radius: 4
                            color: Theme.blue
                            antialiasing: true
                            opacity: entry.selected ? 1 : 0
                            scale: entry.selected ? 1 : 0.4
                            Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
                            Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.name
                        font.family: Theme.textFont
                        font.pointSize: Theme.px(14)
                        font.weight: entry.selected ? Font.Medium : Font.Normal
                        color: Theme.textPrimary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: entry.description.length > 0
                        text: entry.description
                        font.family: Theme.textFont
                        font.pointSize: Theme.px(12)
                        color: Theme.textTertiary
                    }
                    Text {
                        objectName: "standard"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: entry.standard
                        text: qsTr("STANDARD")
                        font.family: Theme.monoFont
                        font.pointSize: Theme.px(9.5)
                        font.letterSpacing: 1
                        color: Theme.textTertiary
                    }
                }
                TextButton {
                    id: preview
                    objectName: "preview"
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    kind: "link"
                    title: entry.previewTitle
                    onClicked: voices.play(entry.name)
                }
            }
            Hairline { width: parent.width }
        }
    }

    GroupLabel { text: qsTr("Tempo") }

    Item {
        width: root.width
        height: tempo.height + 24
        Row {
            id: tempo
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: 14
            Text {
                id: slower
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("ruhiger")
                font.family: Theme.textFont
                font.pointSize: Theme.px(12)
                color: Theme.textTertiary
            }
            ThinSlider {
                objectName: "tempoSlider"
                anchors.verticalCenter: parent.verticalCenter
                width: tempo.width - slower.width - faster.width - rate.width - 3 * tempo.spacing
                from: 0.8
                to: 1.3
                step: 0.05
                value: root.settings.speakingRate
                onMoved: value => root.settings.speakingRate = value
            }
            Text {
                id: faster
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("schneller")
                font: slower.font
                color: Theme.textTertiary
            }
            Text {
                id: rate
                objectName: "rate"
                anchors.verticalCenter: parent.verticalCenter
                width: 46
                horizontalAlignment: Text.AlignRight
                text: voices.rateText
                font.family: Theme.monoFont
                font.pointSize: Theme.px(11.5)
                color: Theme.textSecondary
            }
        }
    }

    GroupLabel { text: qsTr("Sprache") }

    PanelRow {
        width: root.width
        title: qsTr("Standardsprache")
        detail: qsTr("Andere Sprachen versteht Pello trotzdem und antwortet in ihnen.")
        divider: false
        Segmented {
            objectName: "language"
            options: [{ id: "de", label: qsTr("Deutsch") }, { id: "en", label: qsTr("English") }]
            selection: root.settings.language
            onSelected: id => root.settings.language = id
        }
    }
}
