import QtQuick
import Pello

// A notice from the agent: its title in capitals over its text.
Column {
    id: root
    property string title
    property string text
    spacing: 5

    Text {
        objectName: "noticeTitle"
        text: root.title.toUpperCase()
        color: Theme.blueSoft
        font.family: Theme.monoFont
        font.pointSize: Theme.px(10)
        font.weight: Font.Medium
        font.letterSpacing: 1.2
    }
    Text {
        objectName: "noticeText"
        width: root.width
        text: root.text
        color: Theme.textPrimary
        font.family: Theme.textFont
        font.pointSize: Theme.px(13.5)
        font.weight: Font.Medium
        lineHeightMode: Text.FixedHeight
        lineHeight: 19
        wrapMode: Text.Wrap
        maximumLineCount: 4
        elide: Text.ElideRight
    }
}
