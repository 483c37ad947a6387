import QtQuick
import Pello

// The status label over what the assistant hears or says, or the key hint while idle.
Column {
    id: root
    required property NotchViewModel model
    spacing: 6

    Text {
        objectName: "statusLabel"
        visible: text.length > 0
        text: root.model.statusLabel
        color: root.model.statusColor
        font.family: Theme.monoFont
        font.pointSize: Theme.px(10)
        font.weight: Font.Medium
        font.letterSpacing: 1.4
    }
    Row {
        objectName: "keyHint"
        visible: root.model.showsKeyHint
        spacing: 6
        // The labels a German keyboard prints on Control and Alt.
        KeyCap { label: qsTr("Strg") }
        KeyCap { label: qsTr("Alt") }
        HintWord { text: qsTr("halten und fragen") }
        HintWord { text: "·"; color: Theme.textTertiary }
        KeyCap { label: qsTr("Strg") }
        HintWord { text: qsTr("diktieren") }
    }
    Text {
        objectName: "detailText"
        visible: !root.model.showsKeyHint
        width: root.width
        text: root.model.detailText
        color: root.model.detailColor
        font.family: Theme.textFont
        font.pointSize: Theme.px(13.5)
        font.weight: Font.Medium
        lineHeightMode: Text.FixedHeight
        lineHeight: 19
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignLeft
    }

    component HintWord: Text {
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.textSecondary
        font.family: Theme.textFont
        font.pointSize: Theme.px(13.5)
        font.weight: Font.Medium
    }
}
