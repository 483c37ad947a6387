import QtQuick
import Pello

// The plans side by side: the current one marked with a blue rule and "Dein Plan", the others offering a
// change, which opens the upgrade page (upgrade).
Item {
    id: root
    // {id, name, price, lines, current} per plan, in order.
    property var plans: []
    signal upgrade(string plan)

    readonly property int count: plans.length
    readonly property real columnWidth: count > 0 ? (width - (count - 1)) / count : 0
    implicitWidth: 480
    implicitHeight: row.height

    Row {
        id: row
        spacing: 1
        Repeater {
            model: root.plans
            Item {
                id: planColumn
                required property var modelData
                objectName: "plan_" + modelData.id
                width: root.columnWidth
                height: Math.max(128, block.implicitHeight + 28)

                Column {
                    id: block
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 6
                    Item {
                        width: parent.width
                        height: planName.height
                        Text {
                            id: planName
                            text: planColumn.modelData.name
                            font.family: Theme.textFont
                            font.pointSize: Theme.px(14)
                            font.weight: Font.DemiBold
                            color: Theme.textPrimary
                        }
                        Text {
                            anchors.right: parent.right
                            anchors.baseline: planName.baseline
                            text: planColumn.modelData.price
                            font.family: Theme.monoFont
                            font.pointSize: Theme.px(12)
                            color: Theme.textSecondary
                        }
                    }
                    Repeater {
                        model: planColumn.modelData.lines
                        Text {
                            required property string modelData
                            text: modelData
                            font.family: Theme.textFont
                            font.pointSize: Theme.px(12)
                            color: Theme.textSecondary
                        }
                    }
                    Text {
                        objectName: "planMarker"
                        visible: planColumn.modelData.current
                        text: qsTr("Dein Plan")
                        font.family: Theme.monoFont
                        font.pointSize: Theme.px(10.5)
                        font.weight: Font.Medium
                        color: Theme.blueSoft
                    }
                    TextButton {
                        objectName: "planChange"
                        visible: !planColumn.modelData.current
                        title: qsTr("Wechseln")
                        kind: "link"
                        onClicked: root.upgrade(planColumn.modelData.id)
                    }
                }
                Rectangle {
                    objectName: "planRule"
                    width: parent.width
                    height: planColumn.modelData.current ? 2 : 1
                    color: planColumn.modelData.current ? Theme.blue : Theme.hairline
                }
            }
        }
    }
    // The dividers between neighbouring columns, the full height of the row.
    Repeater {
        model: Math.max(0, root.count - 1)
        Rectangle {
            required property int index
            x: (index + 1) * root.columnWidth + index
            width: 1
            height: row.height
            color: Theme.hairline
        }
    }
}
