import QtQuick
import Pello

// Sign-in by a code sent by e-mail, or with Google in the browser. Works with the account client alone, so
// the onboarding can show it too (compact: without the heading and the introduction).
Item {
    id: root
    property AccountClient account: null
    property bool compact: false
    property bool snapshotMode: false
    // The form's state, for the views around it.
    readonly property alias form: form

    implicitWidth: 380
    implicitHeight: column.implicitHeight

    SignInFormModel {
        id: form
        account: root.account
    }

    Column {
        id: column
        width: Math.min(380, root.width)
        spacing: 12

        GroupLabel {
            visible: !root.compact
            text: qsTr("Anmelden")
        }
        Text {
            visible: !root.compact
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("Ein eigenes Konto für Pello, unabhängig von Tarvo. Kein Passwort: Du bekommst einen Code per E-Mail, oder du nimmst Google.")
            font.family: Theme.textFont
            font.pointSize: Theme.px(12.5)
            color: Theme.textSecondary
        }

        Rectangle {
            objectName: "googleButton"
            width: parent.width
            height: 36
            radius: 8
            color: "white"
            Accessible.role: Accessible.Button
            Accessible.name: googleLabel.text
            Accessible.onPressAction: form.signInWithGoogle()
            Row {
                anchors.centerIn: parent
                spacing: 10
                GoogleG {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 15
                    height: 15
                }
                Text {
                    id: googleLabel
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Mit Google fortfahren")
                    font.family: Theme.textFont
                    font.pointSize: Theme.px(13)
                    font.weight: Font.Medium
                    color: Qt.rgba(17 / 255, 17 / 255, 20 / 255, 1)
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: form.signInWithGoogle()
            }
        }
        // While the browser sign-in waits, it can be called off here.
        Row {
            objectName: "browserWaiting"
            visible: form.busy && form.waitingForBrowser
            spacing: 10
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Weiter im Browser …")
                font.family: Theme.textFont
                font.pointSize: Theme.px(12)
                color: Theme.textSecondary
            }
            TextButton {
                objectName: "cancelBrowserButton"
                anchors.verticalCenter: parent.verticalCenter
                title: qsTr("Abbrechen")
                kind: "link"
                onClicked: form.cancelBrowser()
            }
        }

        Item {
            width: parent.width
            height: orWord.height
            Hairline {
                anchors.verticalCenter: parent.verticalCenter
                width: (parent.width - orWord.width) / 2 - 10
            }
            Text {
                id: orWord
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("oder")
                font.family: Theme.monoFont
                font.pointSize: Theme.px(10)
                color: Theme.textTertiary
            }
            Hairline {
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                width: (parent.width - orWord.width) / 2 - 10
            }
        }

        // The e-mail step.
        PlainField {
            objectName: "emailField"
            visible: !form.codeSent
            width: parent.width
            placeholder: qsTr("name@beispiel.de")
            snapshotMode: root.snapshotMode
            onTextChanged: form.email = text
            onSubmitted: form.sendCode()
            Binding on text { value: form.email }
        }
        TextButton {
            objectName: "sendCodeButton"
            visible: !form.codeSent
            title: form.sendTitle
            kind: "plain"
            onClicked: form.sendCode()
        }

        // The code step.
        Text {
            objectName: "codeSentText"
            visible: form.codeSent
            width: parent.width
            wrapMode: Text.Wrap
            text: form.sentText
            font.family: Theme.textFont
            font.pointSize: Theme.px(12)
            color: Theme.textSecondary
        }
        PlainField {
            objectName: "codeField"
            visible: form.codeSent
            width: parent.width
            mono: true
            placeholder: qsTr("6-stelliger Code")
            snapshotMode: root.snapshotMode
            onTextChanged: form.code = text
            onSubmitted: form.verify()
            Binding on text { value: form.code }
        }
        Row {
            visible: form.codeSent
            spacing: 14
            TextButton {
                objectName: "verifyButton"
                anchors.verticalCenter: parent.verticalCenter
                title: form.verifyTitle
                kind: "primary"
                onClicked: form.verify()
            }
            TextButton {
                objectName: "otherEmailButton"
                anchors.verticalCenter: parent.verticalCenter
                title: qsTr("Andere E-Mail")
                kind: "link"
                onClicked: form.otherEmail()
            }
        }

        Text {
            objectName: "formError"
            visible: form.error.length > 0
            width: parent.width
            wrapMode: Text.Wrap
            text: form.error
            font.family: Theme.textFont
            font.pointSize: Theme.px(12)
            color: Theme.red
        }
    }
}
