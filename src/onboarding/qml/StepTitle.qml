import QtQuick
import Pello

// A step's heading: its number, the title and a lead that wraps as far as it needs.
Column {
    id: root
    property string number
    property string text
    property string lead
    spacing: 10

    Text {
        text: root.number
        font.family: Theme.monoFont
        font.pointSize: Theme.px(12)
        font.weight: Font.Medium
        color: Theme.blueSoft
    }
    Text {
        objectName: "stepTitle"
        text: root.text
        font.family: Theme.textFont
        font.pointSize: Theme.px(36)
        font.weight: Font.DemiBold
        font.letterSpacing: -0.9
        color: Theme.textPrimary
    }
    Text {
        objectName: "stepLead"
        width: Math.min(580, root.width)
        text: root.lead
        wrapMode: Text.Wrap
        font.family: Theme.textFont
        font.pointSize: Theme.px(15)
        lineHeightMode: Text.FixedHeight
        lineHeight: leadMetrics.height + 3
        color: Theme.textSecondary
        FontMetrics { id: leadMetrics; font.family: Theme.textFont; font.pointSize: Theme.px(15) }
    }
}
