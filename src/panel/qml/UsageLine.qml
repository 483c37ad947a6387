import QtQuick
import Pello

// A usage figure with its bar: red above 90 percent of the limit.
Item {
    id: root
    property string title
    property real used: 0
    property real limit: 0
    property string unit

    readonly property real fraction: PanelComponents.usageFraction(used, limit)
    implicitHeight: column.implicitHeight + 20
    implicitWidth: 300

    Column {
        id: column
        y: 10
        width: parent.width
        spacing: 7
        Item {
            width: parent.width
            height: Math.max(titleText.implicitHeight, figures.implicitHeight)
            Text {
                id: titleText
                text: root.title
                font.family: Theme.textFont
                font.pointSize: Theme.px(13)
                font.weight: Font.Medium
                color: Theme.textPrimary
            }
            Text {
                id: figures
                objectName: "figures"
                anchors.right: parent.right
                text: PanelComponents.usageFigures(root.used, root.limit, root.unit)
                font.family: Theme.monoFont
                font.pointSize: Theme.px(11.5)
                color: Theme.textSecondary
            }
        }
        Item {
            width: parent.width
            height: 3
            Rectangle { anchors.fill: parent; radius: 1.5; color: Theme.white(0.08) }
            Rectangle {
                height: 3; radius: 1.5
                width: Math.max(parent.width * root.fraction, 2)
                color: root.fraction > 0.9 ? Theme.red : Theme.blue
            }
        }
    }
}
