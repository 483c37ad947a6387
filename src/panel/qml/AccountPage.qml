import QtQuick
import Pello

// "Konto & Plan": the sign-in form while signed out; otherwise the account, the plan and this month's usage.
Column {
    id: root
    required property PanelModel panel

    AccountPageModel {
        id: pageModel
        panel: root.panel
    }

    Loader {
        width: root.width
        sourceComponent: pageModel.signedIn ? signedIn : signInForm
    }

    Component {
        id: signInForm
        SignInForm {
            account: root.panel ? root.panel.account : null
            snapshotMode: root.panel ? root.panel.snapshotMode : false
        }
    }

    Component {
        id: signedIn
        Column {
            // Shown anew, fetched anew.
            Component.onCompleted: pageModel.shown()

            GroupLabel { text: qsTr("Konto") }
            PanelRow {
                objectName: "accountRow"
                width: parent.width
                title: pageModel.accountTitle
                detail: pageModel.accountDetail
                TextButton {
                    objectName: "signOutButton"
                    title: qsTr("Abmelden")
                    kind: "plain"
                    onClicked: pageModel.signOut()
                }
            }
            GroupLabel { text: qsTr("Plan") }
            PlanRow {
                width: parent.width
                plans: pageModel.plans
                onUpgrade: plan => pageModel.upgrade(plan)
            }
            GroupLabel { text: qsTr("Diesen Monat") }
            Repeater {
                model: pageModel.usageLines
                UsageLine {
                    required property var modelData
                    objectName: "usageLine"
                    width: parent.width
                    title: modelData.title
                    used: modelData.used
                    limit: modelData.limit
                    unit: modelData.unit
                }
            }
            Text {
                objectName: "usageLoading"
                visible: !pageModel.usageKnown
                topPadding: 10
                bottomPadding: 10
                text: qsTr("Wird geladen …")
                font.family: Theme.textFont
                font.pointSize: Theme.px(12.5)
                color: Theme.textTertiary
            }
        }
    }
}
