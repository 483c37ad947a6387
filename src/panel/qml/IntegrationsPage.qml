import QtQuick
import Pello

// "Integrationen": Google's mail and calendar, connected in the browser; everything else Pello uses as the
// user does.
Column {
    id: root
    required property PanelModel panel

    IntegrationsPageModel {
        id: pageModel
        panel: root.panel
    }
    // Shown anew, fetched anew (without a sign-in the client returns at once).
    Component.onCompleted: pageModel.shown()

    Text {
        objectName: "signedOutText"
        visible: !pageModel.signedIn
        width: root.width
        topPadding: 10
        wrapMode: Text.Wrap
        text: qsTr("Melde dich unter „Konto & Plan“ an, um Dienste zu verbinden.")
        font.family: Theme.textFont
        font.pointSize: Theme.px(13)
        color: Theme.textSecondary
    }

    Column {
        visible: pageModel.signedIn
        width: root.width

        GroupLabel { text: qsTr("Google") }
        PanelRow {
            objectName: "googleRow"
            width: parent.width
            title: qsTr("Gmail & Google Kalender")
            detail: pageModel.detail
            Row {
                spacing: 10
                GmailMark {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                }
                CalendarMark {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                }
                TextButton {
                    objectName: "googleButton"
                    anchors.verticalCenter: parent.verticalCenter
                    title: pageModel.buttonTitle
                    kind: pageModel.buttonKind
                    enabled: pageModel.buttonEnabled
                    opacity: enabled ? 1 : 0.4
                    onClicked: pageModel.press()
                }
            }
        }
        Text {
            objectName: "integrationError"
            visible: pageModel.error.length > 0
            width: parent.width
            topPadding: 6
            wrapMode: Text.Wrap
            text: pageModel.error
            font.family: Theme.textFont
            font.pointSize: Theme.px(12)
            color: Theme.red
        }
        GroupLabel { text: qsTr("Ohne Verbindung") }
        Text {
            id: withoutText
            width: parent.width
            topPadding: 6
            wrapMode: Text.Wrap
            lineHeightMode: Text.FixedHeight
            lineHeight: Math.ceil(withoutMetrics.height) + 3
            text: qsTr("Alles andere bedient Pello direkt auf deinem Computer, wie du: Firefox, Chrome, Thunderbird, Notion, Figma, Blender. Ohne Erweiterung, ohne Plugin.")
            font.family: Theme.textFont
            font.pointSize: Theme.px(13)
            color: Theme.textSecondary
            FontMetrics {
                id: withoutMetrics
                font: withoutText.font
            }
        }
    }
}
