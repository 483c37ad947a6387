import QtQuick
import Pello

// "UI/UX": Pello's cursor, the edge light and the notch, the whiteboard's paper, motion and sounds.
Column {
    id: root
    required property PanelModel panel
    readonly property PelloSettings settings: panel.settings

    width: parent ? parent.width : 630

    InterfacePageController {
        id: controller
        panel: root.panel
    }

    GroupLabel { text: qsTr("Pellos Cursor") }

    Item {
        width: root.width
        height: cursorBlock.height + 24
        Row {
            id: cursorBlock
            y: 12
            spacing: 22
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 120
                height: 84
                radius: 10
                color: Theme.white(0.03)
                border.width: 1
                border.color: Theme.hairline
                CursorPreview {
                    objectName: "cursorPreview"
                    anchors.fill: parent
                    style: root.settings.cursorStyle
                    color: controller.cursorColor
                    cursorScale: root.settings.cursorSize
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 14
                Segmented {
                    objectName: "cursorStyle"
                    options: [{ id: "arrow", label: qsTr("Pfeil") }, { id: "dot", label: qsTr("Punkt") },
                              { id: "ring", label: qsTr("Ring") }]
                    selection: root.settings.cursorStyle
                    onSelected: id => root.settings.cursorStyle = id
                }
                Row {
                    spacing: 10
                    Repeater {
                        model: controller.colors
                        Item {
                            id: swatch
                            required property var modelData
                            readonly property bool current: modelData.id === root.settings.cursorColor
                            objectName: "color:" + modelData.id
                            anchors.verticalCenter: parent.verticalCenter
                            width: 18
                            height: 18
                            Accessible.role: Accessible.RadioButton
                            Accessible.name: modelData.name
                            Accessible.checked: current
                            Rectangle {
                                anchors.fill: parent
                                radius: width / 2
                                color: swatch.modelData.color
                                antialiasing: true
                            }
                            // The outline sits on the circle's edge, half inside and half outside.
                            Rectangle {
                                readonly property real line: swatch.current ? 2 : 1
                                anchors.centerIn: parent
                                width: parent.width + line
                                height: width
                                radius: width / 2
                                color: "transparent"
                                border.width: line
                                border.color: Theme.white(swatch.current ? 0.9 : 0.15)
                                antialiasing: true
                            }
                            MouseArea {
                                id: swatchMouse
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: root.settings.cursorColor = swatch.modelData.id
                            }
                            // The colour's name as a tooltip after a short hover.
                            Rectangle {
                                visible: tipDelay.shown && swatchMouse.containsMouse
                                z: 1
                                anchors.horizontalCenter: parent.horizontalCenter
                                anchors.bottom: parent.top
                                anchors.bottomMargin: 6
                                width: tip.implicitWidth + 12
                                height: tip.implicitHeight + 6
                                radius: 5
                                color: Theme.panel
                                border.width: 1
                                border.color: Theme.white(0.14)
                                Text {
                                    id: tip
                                    anchors.centerIn: parent
                                    text: swatch.modelData.name
                                    font.family: Theme.textFont
                                    font.pointSize: Theme.px(11)
                                    color: Theme.textPrimary
                                }
                            }
                            Timer {
                                id: tipDelay
                                property bool shown: false
                                interval: 600
                                running: swatchMouse.containsMouse && !shown
                                onTriggered: shown = true
                            }
                            Connections {
                                target: swatchMouse
                                function onContainsMouseChanged() { if (!swatchMouse.containsMouse) tipDelay.shown = false }
                            }
                        }
                    }
                    Text {
                        objectName: "colorName"
                        anchors.verticalCenter: parent.verticalCenter
                        leftPadding: 4
                        text: controller.colorName
                        font.family: Theme.textFont
                        font.pointSize: Theme.px(12)
                        color: Theme.textSecondary
                    }
                }
                Row {
                    spacing: 12
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Größe")
                        font.family: Theme.textFont
                        font.pointSize: Theme.px(12)
                        color: Theme.textSecondary
                    }
                    ThinSlider {
                        objectName: "cursorSize"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 160
                        from: 0.8
                        to: 1.6
                        step: 0.05
                        value: root.settings.cursorSize
                        onMoved: value => root.settings.cursorSize = value
                    }
                }
            }
        }
    }

    Hairline { width: root.width }

    PanelRow {
        width: root.width
        title: qsTr("Beschriftungen")
        detail: qsTr("Pello schreibt neben seinen Cursor, worauf er zeigt.")
        Switch {
            objectName: "pointerLabels"
            isOn: root.settings.pointerLabels
            onToggled: on => root.settings.pointerLabels = on
        }
    }

    GroupLabel { text: qsTr("Licht & Notch") }

    PanelRow {
        width: root.width
        title: qsTr("Bildschirmrand leuchtet")
        detail: qsTr("Das Licht fließt aus der Notch, solange Pello zuhört.")
        Switch {
            objectName: "edgeGlow"
            isOn: root.settings.edgeGlow
            onToggled: on => root.settings.edgeGlow = on
        }
    }
    PanelRow {
        objectName: "glowIntensityRow"
        visible: root.settings.edgeGlow
        width: root.width
        title: qsTr("Stärke")
        ThinSlider {
            objectName: "glowIntensity"
            width: 180
            from: 0.3
            to: 1.0
            step: 0.05
            value: root.settings.glowIntensity
            onMoved: value => root.settings.glowIntensity = value
        }
    }
    PanelRow {
        width: root.width
        title: qsTr("Logo in der Notch bewegt sich")
        detail: qsTr("Solange Pello zuhört, nachdenkt, spricht oder etwas tut.")
        Switch {
            objectName: "notchAnimation"
            isOn: root.settings.notchAnimation
            onToggled: on => root.settings.notchAnimation = on
        }
    }
    PanelRow {
        width: root.width
        title: qsTr("Mitschrift in der Notch")
        detail: qsTr("Beim Überfahren zeigt die Notch, was gesagt wurde.")
        Switch {
            objectName: "showTranscript"
            isOn: root.settings.showTranscript
            onToggled: on => root.settings.showTranscript = on
        }
    }

    GroupLabel { text: qsTr("Whiteboard") }

    PanelRow {
        width: root.width
        title: qsTr("Papier")
        detail: qsTr("Worauf Pello zeichnet, wenn er etwas erklärt.")
        Segmented {
            objectName: "paper"
            options: [{ id: "light", label: qsTr("Hell") }, { id: "dark", label: qsTr("Dunkel") }]
            selection: controller.paper
            onSelected: id => controller.choosePaper(id)
        }
    }

    GroupLabel { text: qsTr("Allgemein") }

    PanelRow {
        width: root.width
        title: qsTr("Bewegung reduzieren")
        detail: qsTr("Kürzere, ruhigere Animationen.")
        Switch {
            objectName: "reduceMotion"
            isOn: root.settings.reduceMotion
            onToggled: on => root.settings.reduceMotion = on
        }
    }
    PanelRow {
        width: root.width
        title: qsTr("Töne")
        detail: qsTr("Ein leiser Ton beim Drücken und Loslassen.")
        divider: false
        Switch {
            objectName: "playSounds"
            isOn: root.settings.playSounds
            onToggled: on => root.settings.playSounds = on
        }
    }
}
