import QtQuick
import Pello

// A row of options with a blue rule under the selected one that slides between them. A click asks the
// page to select (selected); `selection` stays the page's binding.
Item {
    id: root
    // [{ id: "…", label: "…" }, …]
    property var options: []
    property string selection
    signal selected(string id)

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Row {
        id: row
        spacing: 16
        Repeater {
            id: repeater
            model: root.options
            Column {
                required property var modelData
                readonly property bool current: modelData.id === root.selection
                spacing: 5
                Text {
                    text: modelData.label
                    font.family: Theme.textFont
                    font.pointSize: Theme.px(12.5)
                    font.weight: current ? Font.Medium : Font.Normal
                    color: current ? Theme.textPrimary : Theme.textSecondary
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -4
                        onClicked: root.selected(modelData.id)
                    }
                }
                Item { width: parent.width; height: 1.5 }
            }
        }
    }
    // The one shared rule, following the selected option on a spring (0.3 s, 0.85).
    Rectangle {
        id: rule
        readonly property Item target: {
            for (let i = 0; i < repeater.count; ++i) {
                const item = repeater.itemAt(i)
                if (item && item.current)
                    return item
            }
            return null
        }
        visible: target !== null
        y: row.height - 1.5
        height: 1.5
        color: Theme.blue
        x: target ? target.x : 0
        width: target ? target.width : 0
        Behavior on x { PelloSpring { response: 0.3; dampingFraction: 0.85; epsilon: 0.25 } }
        Behavior on width { PelloSpring { response: 0.3; dampingFraction: 0.85; epsilon: 0.25 } }
    }
}
