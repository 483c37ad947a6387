import QtQuick
import Pello

// The open panel's content: the chat or the settings, whichever the state names; they cross-fade
// (ease-out, 0.18 s) and a panel that has faded out is unloaded, so the chat's draft goes with it.
Item {
    id: root
    property PanelModel panel: null
    property bool snapshotMode: false
    readonly property string current: panel ? panel.state.panel : ""

    Loader {
        id: chat
        objectName: "chatPanel"
        readonly property bool shown: root.current === "chat"
        anchors.fill: parent
        opacity: shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutQuad } }
        visible: opacity > 0
        active: shown || opacity > 0
        sourceComponent: ChatView {
            panel: root.panel
            snapshotMode: root.snapshotMode
        }
    }

    // The settings come from their own file, loaded by address so this view builds without them; when
    // the file is missing the panel stays empty and the load is not tried again.
    Loader {
        id: settings
        objectName: "settingsPanel"
        readonly property bool shown: root.current === "settings"
        readonly property bool wanted: shown || opacity > 0
        property bool missing: false
        anchors.fill: parent
        opacity: shown ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutQuad } }
        visible: opacity > 0

        function follow() {
            if (!wanted)
                source = ""
            else if (!missing && status === Loader.Null)
                setSource(Qt.resolvedUrl("SettingsView.qml"), { panel: root.panel })
        }
        onWantedChanged: follow()
        Component.onCompleted: follow()
        onStatusChanged: {
            if (status === Loader.Error) {
                missing = true
                source = ""
            }
        }
        onLoaded: {
            if ("snapshotMode" in item)
                item.snapshotMode = Qt.binding(() => root.snapshotMode || (root.panel !== null && root.panel.snapshotMode))
        }
    }
}
