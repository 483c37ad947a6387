import QtQuick
import QtQuick.Window
import Qt5Compat.GraphicalEffects
import Pello

// The first-run card: the brand and the step dots above the current step. A new step comes in from the
// right while the old one leaves to the left. The card is dragged by its background.
Item {
    id: root
    property OnboardingModel model
    property PelloSettings settings
    // Room around the card for its shadow.
    property real margin: 56
    // Design snapshots: no live fields, no animations, the clock stopped at `t`.
    property bool snapshotMode: false
    property real t: 0

    readonly property int step: model ? model.stepIndex : 0
    // Where the sign-in form lives, loaded by address so the onboarding does not depend on the panel's types.
    readonly property url signInFormUrl: "qrc:/qt/qml/Pello/panel/qml/SignInForm.qml"

    readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software
    readonly property bool ticking: !root.snapshotMode && root.Window.visibility !== Window.Hidden
    FrameAnimation {
        running: root.ticking && !root.software
        onTriggered: root.t = (Date.now() % 3600000) / 1000
    }
    // The software renderer is not paced by the display: a frame-driven clock would redraw the card as fast
    // as the CPU allows. There the light and the logo step at 30 Hz.
    Timer {
        running: root.ticking && root.software
        interval: 33
        repeat: true
        onTriggered: root.t = (Date.now() % 3600000) / 1000
    }

    RectangularGlow {
        x: root.margin
        y: root.margin + 10
        width: card.width
        height: card.height
        glowRadius: 26
        spread: 0.08
        cornerRadius: 26 + glowRadius
        color: Qt.rgba(0, 0, 0, 0.55)
    }

    Item {
        id: card
        objectName: "card"
        x: root.margin
        y: root.margin
        width: 820
        height: 560

        Rectangle {
            anchors.fill: parent
            radius: 26
            color: Theme.panel
        }
        AmbientLight {
            anchors.fill: parent
            anchors.margins: 1
            radius: 25
            t: root.t
        }
        Rectangle {
            anchors.fill: parent
            radius: 26
            color: "transparent"
            border.width: 1
            border.color: Theme.white(0.08)
        }
        WindowMover {
            objectName: "windowMover"
            anchors.fill: parent
        }

        Item {
            anchors.fill: parent
            anchors.leftMargin: 48
            anchors.rightMargin: 48
            anchors.topMargin: 36
            anchors.bottomMargin: 36

            Item {
                id: header
                width: parent.width
                height: 16
                Row {
                    spacing: 8
                    anchors.verticalCenter: parent.verticalCenter
                    TarvoMark {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 24
                        height: 16
                        color: Theme.blue
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Pello"
                        font.family: Theme.textFont
                        font.pointSize: Theme.px(13)
                        font.weight: Font.Medium
                        color: Theme.textSecondary
                    }
                }
                StepDots {
                    objectName: "stepDots"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    dots: root.model ? root.model.dots : []
                    animated: !root.snapshotMode
                }
            }

            Item {
                id: stage
                anchors.top: header.bottom
                anchors.topMargin: 40
                anchors.bottom: parent.bottom
                width: parent.width

                Repeater {
                    model: [hello, account, permissions, keys, tour]
                    Item {
                        id: slot
                        required property int index
                        required property var modelData
                        objectName: "step" + index
                        width: stage.width
                        height: stage.height
                        property real presence: index === root.step ? 1 : 0
                        Behavior on presence {
                            enabled: !root.snapshotMode
                            PelloSpring { response: 0.45; dampingFraction: 0.88; epsilon: 0.002 }
                        }
                        // Steps only move forward: a later step enters from the right, an earlier one leaves left.
                        x: (index >= root.step ? 24 : -24) * (1 - presence)
                        opacity: Math.max(0, Math.min(1, presence))
                        visible: opacity > 0.001
                        enabled: index === root.step
                        Loader {
                            anchors.fill: parent
                            active: slot.visible || index === root.step
                            sourceComponent: slot.modelData
                        }
                    }
                }
            }
        }
    }

    // ---- the steps -------------------------------------------------------------------------------

    FontMetrics { id: helloMetrics; font.family: Theme.textFont; font.pointSize: Theme.px(16) }

    Component {
        id: hello
        Item {
            Column {
                width: parent.width
                BigLogo {
                    objectName: "bigLogo"
                    width: 120
                    height: 80
                    t: root.t
                }
                Item { width: 1; height: 30 }
                Text {
                    objectName: "helloTitle"
                    text: qsTr("Hallo. Ich bin Pello.")
                    font.family: Theme.textFont
                    font.pointSize: Theme.px(44)
                    font.weight: Font.DemiBold
                    font.letterSpacing: -1.2
                    color: Theme.textPrimary
                }
                Item { width: 1; height: 14 }
                Text {
                    width: Math.min(560, parent.width)
                    text: qsTr("Ich wohne in deiner Notch. Frag mich etwas, und ich sehe, was du siehst: Ich erkläre es dir, zeige es dir – oder mache es gleich für dich.")
                    wrapMode: Text.Wrap
                    font.family: Theme.textFont
                    font.pointSize: Theme.px(16)
                    lineHeightMode: Text.FixedHeight
                    lineHeight: helloMetrics.height + 4
                    color: Theme.textSecondary
                }
            }
            Item {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 28
                TextButton {
                    objectName: "helloNext"
                    title: qsTr("Los geht's")
                    kind: "primary"
                    onClicked: root.model.next()
                }
                Text {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Dauert zwei Minuten.")
                    font.family: Theme.monoFont
                    font.pointSize: Theme.px(11)
                    color: Theme.textTertiary
                }
            }
        }
    }

    Component {
        id: account
        Item {
            Column {
                width: parent.width
                spacing: 26
                StepTitle {
                    width: parent.width
                    number: "01"
                    text: qsTr("Dein Konto")
                    lead: qsTr("Damit Pello dich kennt und dein Plan mitläuft. Ein eigenes Konto, getrennt von Tarvo.")
                }
                Column {
                    objectName: "signedInAs"
                    visible: root.model.signedIn
                    spacing: 4
                    Text {
                        text: qsTr("Angemeldet als")
                        font.family: Theme.textFont
                        font.pointSize: Theme.px(13)
                        color: Theme.textSecondary
                    }
                    Text {
                        objectName: "accountEmail"
                        text: root.model.email
                        font.family: Theme.textFont
                        font.pointSize: Theme.px(18)
                        font.weight: Font.Medium
                        color: Theme.textPrimary
                    }
                }
                Loader {
                    objectName: "signInForm"
                    active: !root.model.signedIn
                    visible: active
                    width: 380
                    Component.onCompleted: setSource(root.signInFormUrl, {
                        account: root.model.account, compact: true, snapshotMode: root.snapshotMode })
                }
            }
            Row {
                anchors.bottom: parent.bottom
                spacing: 18
                TextButton {
                    objectName: "accountNext"
                    title: qsTr("Weiter")
                    kind: "primary"
                    enabled: root.model.canContinue
                    opacity: enabled ? 1 : 0.4
                    onClicked: root.model.next()
                }
                TextButton {
                    objectName: "developerLink"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.model.showsDeveloperLink
                    title: qsTr("Ohne Konto weiter (Entwickler)")
                    kind: "link"
                    onClicked: root.model.next()
                }
            }
        }
    }

    Component {
        id: permissions
        Item {
            Column {
                width: parent.width
                StepTitle {
                    width: parent.width
                    number: "02"
                    text: qsTr("Drei Erlaubnisse")
                    lead: qsTr("Unter X11 fragt das System nicht einzeln: Pello prüft selbst, was bereitsteht. Er nutzt es nur, wenn du ihn rufst oder er gerade etwas für dich tut.")
                }
                Item { width: 1; height: 8 }
                Repeater {
                    model: root.model.permissions
                    PermissionLine {
                        required property var modelData
                        objectName: "permission_" + modelData.permission
                        width: parent.width
                        line: modelData
                        animated: !root.snapshotMode
                        onRequested: permission => root.model.requestPermission(permission)
                    }
                }
                Item { width: 1; height: 12 }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: qsTr("Bildschirm und Bedienung gibt X11 ohne Nachfrage frei. Fehlt das Mikrofon, schließ eines an oder wähle es in den Toneinstellungen – die Zeile springt dann von selbst um.")
                    font.family: Theme.textFont
                    font.pointSize: Theme.px(11.5)
                    color: Theme.textTertiary
                }
            }
            TextButton {
                objectName: "permissionsNext"
                anchors.bottom: parent.bottom
                title: qsTr("Weiter")
                kind: "primary"
                onClicked: root.model.next()
            }
        }
    }

    Component {
        id: keys
        Item {
            Column {
                width: parent.width
                spacing: 26
                StepTitle {
                    width: parent.width
                    number: "03"
                    text: qsTr("Probier es aus")
                    lead: qsTr("Halte Strg und Alt, sag „Hallo Pello“ und lass los. Während du hältst, zeichnet deine Maus – so zeigst du mir Dinge.")
                }
                Row {
                    spacing: 14
                    BigKey { symbol: qsTr("Strg"); name: qsTr("control"); t: root.t }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "+"
                        font.family: Theme.textFont
                        font.pointSize: Theme.px(22)
                        color: Theme.textTertiary
                    }
                    BigKey { symbol: qsTr("Alt"); name: qsTr("alt"); t: root.t }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        leftPadding: 8
                        text: qsTr("halten")
                        font.family: Theme.monoFont
                        font.pointSize: Theme.px(13)
                        color: Theme.textSecondary
                    }
                }
                Row {
                    spacing: 4
                    Item {
                        width: 96 * 0.8
                        height: 68 * 0.8
                        BigKey {
                            symbol: qsTr("Strg")
                            name: qsTr("control")
                            t: root.t
                            scale: 0.8
                            transformOrigin: Item.TopLeft
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        leftPadding: 10
                        text: qsTr("allein halten: diktieren, egal in welcher App.")
                        font.family: Theme.textFont
                        font.pointSize: Theme.px(14)
                        color: Theme.textSecondary
                    }
                }
            }
            TextButton {
                objectName: "keysNext"
                anchors.bottom: parent.bottom
                title: qsTr("Weiter")
                kind: "primary"
                onClicked: root.model.next()
            }
        }
    }

    Component {
        id: tour
        Item {
            Column {
                width: parent.width
                spacing: 20
                StepTitle {
                    width: parent.width
                    number: "04"
                    text: qsTr("Lass dir zeigen, was ich kann")
                    lead: qsTr("Ich erzähle kurz, öffne ein Whiteboard, zeichne etwas und zeige dir auf deinem Bildschirm, wo was ist. Dauert etwa eine Minute.")
                }
                Text {
                    objectName: "tourError"
                    visible: root.model.tourError.length > 0
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: root.model.tourError
                    font.family: Theme.textFont
                    font.pointSize: Theme.px(13)
                    color: Theme.red
                }
            }
            Row {
                anchors.bottom: parent.bottom
                spacing: 18
                TextButton {
                    objectName: "startTour"
                    title: root.model.tourButtonTitle
                    kind: "primary"
                    onClicked: root.model.startTour()
                }
                TextButton {
                    objectName: "skipTour"
                    anchors.verticalCenter: parent.verticalCenter
                    title: qsTr("Überspringen")
                    kind: "link"
                    onClicked: root.model.finish()
                }
            }
        }
    }
}
