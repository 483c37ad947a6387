import QtQuick
import Qt5Compat.GraphicalEffects
import Pello

// The notch window's content: the black shape at the current form's size at the top centre, with the
// logo, level bars and buttons in its top row and the details, notice or panel below.
Item {
    id: root
    required property NotchViewModel model
    // Static stand-ins instead of live fields while rendering design snapshots.
    property bool snapshotMode: false
    // The panel's model (PanelModel): state, settings, account and actions for the chat and settings.
    property QtObject panel: null

    readonly property var pello: model.state
    readonly property string form: model.form
    readonly property real notchHeight: model.notchHeight

    // The form change moves shape, radii and frames together on one spring.
    property real shapeWidth: model.formWidth
    property real shapeHeight: model.formHeight
    property real topRadius: model.topRadius
    property real bottomRadius: model.bottomRadius
    property real shadowStrength: model.big ? 1 : 0
    Behavior on shapeWidth { FormSpring { epsilon: 0.25 } }
    Behavior on shapeHeight { FormSpring { epsilon: 0.25 } }
    Behavior on topRadius { FormSpring { epsilon: 0.05 } }
    Behavior on bottomRadius { FormSpring { epsilon: 0.05 } }
    Behavior on shadowStrength { FormSpring { epsilon: 0.005 } }

    Item {
        id: frame
        objectName: "notchFrame"
        x: Math.round((root.width - root.shapeWidth) / 2)
        y: 0
        width: root.shapeWidth
        height: root.shapeHeight

        DropShadow {
            anchors.fill: shape
            source: shape
            visible: root.shadowStrength > 0.01 && GraphicsInfo.api !== GraphicsInfo.Software
            opacity: root.shadowStrength
            transparentBorder: true
            radius: 22
            samples: 45
            verticalOffset: 10
            color: Qt.rgba(0, 0, 0, 0.55)
            // Blurred again only when the shape changes: a software renderer otherwise spends most of every
            // frame of the open panel (a caret's blink, a scrolled line) on this blur.
            cached: true
        }
        NotchShape {
            id: shape
            objectName: "notchShape"
            anchors.fill: parent
            topRadius: root.topRadius
            bottomRadius: root.bottomRadius
            color: "black"
        }

        // The shape's straight sides run at the top radius; everything inside stays between them.
        Item {
            id: inside
            x: Math.min(root.topRadius, parent.width / 4)
            width: parent.width - 2 * x
            height: parent.height
            clip: true

            Item {
                id: topRow
                objectName: "topRow"
                readonly property real inset: (root.form === "ears" ? 13 : 8)
                x: inset
                width: parent.width - 2 * inset
                height: root.notchHeight

                Appearing {
                    shown: root.form !== "closed"
                    anchors.verticalCenter: parent.verticalCenter
                    AnimatedLogo {
                        objectName: "logo"
                        phase: root.model.settings.notchAnimation ? root.model.logoPhase : "idle"
                        level: root.pello.level
                        logoHeight: 13
                    }
                }
                Appearing {
                    shown: root.form === "ears" && root.model.dictating
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    DictationBars { objectName: "dictationBars"; level: root.pello.level }
                }
                Appearing {
                    shown: root.model.big && root.form !== "panel"
                    enterDelay: 100
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    Row {
                        spacing: 6
                        NotchIconButton { glyph: "chat"; label: qsTr("Chat"); onClicked: root.model.openChat() }
                        NotchIconButton { glyph: "settings"; label: qsTr("Einstellungen"); onClicked: root.model.openSettings() }
                    }
                }
                Appearing {
                    shown: root.form === "panel"
                    enterDelay: 100
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    Row {
                        spacing: 8
                        PanelSwitch {
                            objectName: "panelSwitch"
                            anchors.verticalCenter: parent.verticalCenter
                            pello: root.pello
                        }
                        NotchIconButton { glyph: "close"; label: qsTr("Schließen"); onClicked: root.model.closePanel() }
                    }
                }
            }

            Item {
                id: content
                objectName: "content"
                readonly property bool panel: root.form === "panel"
                readonly property bool shown: root.model.big
                readonly property real sideInset: panel ? root.topRadius - inside.x + 6 : root.topRadius - inside.x + 14
                x: sideInset
                y: root.notchHeight + (panel ? 14 : 6) + offset
                width: Math.max(0, root.model.formWidth - 2 * inside.x - 2 * sideInset)
                height: Math.max(0, root.model.formHeight - root.notchHeight - (panel ? 30 : 18))
                property real offset: 0
                opacity: 0
                visible: opacity > 0.001
                Component.onCompleted: if (shown) opacity = 1
                onShownChanged: {
                    if (shown) {
                        fadeOut.stop()
                        offset = -4
                        fadeIn.restart()
                    } else {
                        fadeIn.stop()
                        fadeOut.restart()
                    }
                }
                SequentialAnimation {
                    id: fadeIn
                    PauseAnimation { duration: 140 }
                    ParallelAnimation {
                        NumberAnimation { target: content; property: "opacity"; to: 1; duration: 300; easing.type: Easing.OutQuad }
                        NumberAnimation { target: content; property: "offset"; to: 0; duration: 300; easing.type: Easing.OutQuad }
                    }
                }
                NumberAnimation { id: fadeOut; target: content; property: "opacity"; to: 0; duration: 100; easing.type: Easing.InQuad }

                NoticeDetails {
                    objectName: "notice"
                    width: parent.width
                    visible: !content.panel && root.pello.hasNotice
                    title: root.pello.notice.title
                    text: root.pello.notice.text
                }
                PhaseDetails {
                    objectName: "phaseDetails"
                    width: parent.width
                    visible: !content.panel && !root.pello.hasNotice
                    model: root.model
                }
                Item {
                    objectName: "panelArea"
                    anchors.fill: parent
                    visible: content.panel
                    PanelView {
                        objectName: "panelView"
                        anchors.fill: parent
                        panel: root.panel
                        snapshotMode: root.snapshotMode
                    }
                }
            }
        }

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onClicked: mouse => {
                if (!menuLoader.item)
                    menuLoader.setSource("NotchMenu.qml", { model: root.model })
                menuLoader.item.popup()
            }
        }
    }

    Loader { id: menuLoader }
}
