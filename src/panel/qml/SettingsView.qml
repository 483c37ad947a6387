import QtQuick
import Pello

// The settings panel: the numbered page list with the connection at its foot on the left, the selected page
// under its title and subtitle on the right. A change of page replaces the page, so whatever it held
// itself starts afresh.
Item {
    id: root
    required property PanelModel panel
    // The panel's own flag unless the view around it sets one (the notch while rendering snapshots).
    property bool snapshotMode: panel ? panel.snapshotMode : false

    SettingsNavigation {
        id: nav
        state: root.panel ? root.panel.state : null
    }

    Item {
        id: navigation
        objectName: "navigation"
        width: 168
        height: parent.height

        readonly property real rowHeight: 31
        readonly property real rowSpacing: 1
        readonly property real topPadding: 8

        Repeater {
            model: nav.pages
            Item {
                id: navRow
                required property var modelData
                required property int index
                readonly property bool selected: index === nav.currentIndex
                objectName: "navRow_" + modelData.name
                y: navigation.topPadding + index * (navigation.rowHeight + navigation.rowSpacing)
                width: navigation.width
                height: navigation.rowHeight
                Accessible.role: Accessible.Button
                Accessible.name: modelData.title
                Accessible.onPressAction: nav.select(modelData.name)

                Row {
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Text {
                        objectName: "navNumber"
                        anchors.verticalCenter: parent.verticalCenter
                        text: navRow.modelData.number
                        font.family: Theme.monoFont
                        font.pointSize: Theme.px(10)
                        color: navRow.selected ? Theme.blueSoft : Theme.textTertiary
                        Behavior on color {
                            enabled: !root.snapshotMode
                            ColorAnimation { duration: 200; easing.type: Easing.OutQuad }
                        }
                    }
                    Text {
                        objectName: "navTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        text: navRow.modelData.title
                        font.family: Theme.textFont
                        font.pointSize: Theme.px(13)
                        font.weight: navRow.selected ? Font.Medium : Font.Normal
                        color: navRow.selected ? Theme.textPrimary : Theme.textSecondary
                        Behavior on color {
                            enabled: !root.snapshotMode
                            ColorAnimation { duration: 200; easing.type: Easing.OutQuad }
                        }
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: nav.select(navRow.modelData.name)
                }
            }
        }

        // The one marker of the selected row; it slides from row to row.
        Rectangle {
            id: bar
            objectName: "navBar"
            x: 0
            y: navigation.topPadding + nav.currentIndex * (navigation.rowHeight + navigation.rowSpacing)
               + (navigation.rowHeight - height) / 2
            width: 2
            height: 16
            color: Theme.blue
            Behavior on y {
                enabled: !root.snapshotMode
                PelloSpring { response: 0.3; dampingFraction: 0.88; epsilon: 0.25 }
            }
        }

        Column {
            objectName: "navFooter"
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            leftPadding: 14
            bottomPadding: 6
            spacing: 4
            ConnectionLine {
                connection: root.panel ? root.panel.state.connection : null
            }
            Text {
                text: qsTr("Pello 0.2 · Alpha")
                font.family: Theme.monoFont
                font.pointSize: Theme.px(10)
                color: Theme.textTertiary
            }
        }
    }

    Rectangle {
        x: navigation.width
        width: 1
        height: parent.height
        color: Theme.hairline
    }

    // The selected page under its title; on a change the old one fades out while the new one fades in.
    Item {
        id: contentArea
        objectName: "content"
        x: navigation.width + 1
        width: parent.width - x
        height: parent.height
        clip: true

        property Item shown: null

        function show() {
            if (shown)
                shown.leave()
            shown = pageContent.createObject(contentArea, { page: nav.pages[nav.currentIndex] })
        }

        Connections {
            target: nav
            function onCurrentChanged() { contentArea.show() }
        }
        Component.onCompleted: show()

        Component {
            id: pageContent
            PanelScroll {
                id: scroll
                objectName: "pageContent_" + page.name
                property var page
                width: contentArea.width
                height: contentArea.height
                snapshotMode: root.snapshotMode
                opacity: root.snapshotMode ? 1 : 0
                Component.onCompleted: {
                    pageLoader.setSource(Qt.resolvedUrl(page.file), { panel: root.panel })
                    if (!root.snapshotMode)
                        fadeIn.start()
                }

                function leave() {
                    objectName = "leaving"
                    if (root.snapshotMode) {
                        visible = false
                        destroy()
                        return
                    }
                    fadeIn.stop()
                    fadeOut.start()
                }

                NumberAnimation {
                    id: fadeIn
                    target: scroll; property: "opacity"; to: 1
                    duration: 180; easing.type: Easing.OutQuad
                }
                SequentialAnimation {
                    id: fadeOut
                    NumberAnimation { target: scroll; property: "opacity"; to: 0; duration: 180; easing.type: Easing.OutQuad }
                    ScriptAction { script: scroll.destroy() }
                }

                Column {
                    width: scroll.width
                    leftPadding: 30
                    rightPadding: 30
                    topPadding: 6
                    bottomPadding: 24

                    Text {
                        objectName: "pageTitle"
                        text: scroll.page.title
                        font.family: Theme.textFont
                        font.pointSize: Theme.px(26)
                        font.weight: Font.DemiBold
                        font.letterSpacing: -0.5
                        color: Theme.textPrimary
                    }
                    Text {
                        objectName: "pageSubtitle"
                        width: scroll.width - 60
                        topPadding: 6
                        bottomPadding: 10
                        text: scroll.page.subtitle
                        wrapMode: Text.Wrap
                        font.family: Theme.textFont
                        font.pointSize: Theme.px(13)
                        color: Theme.textSecondary
                    }
                    // A page that is not built yet leaves the area empty.
                    Loader {
                        id: pageLoader
                        objectName: "page"
                        width: scroll.width - 60
                    }
                }
            }
        }
    }
}
