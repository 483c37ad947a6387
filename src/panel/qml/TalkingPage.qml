import QtQuick
import Pello

// "Sprechen": the keyboard shortcuts, and the two ways Pello helps. Information only.
Column {
    id: root
    required property PanelModel panel

    width: parent ? parent.width : 630

    GroupLabel { text: qsTr("Tastatur") }

    ShortcutRow {
        width: root.width
        keys: [qsTr("Strg"), qsTr("Alt")]
        hold: true
        title: qsTr("Pello fragen")
        detail: qsTr("Halten, sprechen, loslassen. Pello sieht dabei deinen Bildschirm.")
    }
    ShortcutRow {
        width: root.width
        keys: [qsTr("Strg"), qsTr("Alt")]
        hold: true
        title: qsTr("Zeigen")
        detail: qsTr("Während du hältst, zeichnet deine Maus. So zeigst du Pello, was du meinst.")
    }
    ShortcutRow {
        width: root.width
        keys: [qsTr("Strg")]
        hold: true
        title: qsTr("Diktieren")
        detail: qsTr("Halten und sprechen: Der Text erscheint live dort, wo dein Cursor steht.")
    }
    ShortcutRow {
        width: root.width
        keys: [qsTr("esc")]
        hold: false
        title: qsTr("Stoppen")
        detail: qsTr("Pello hört auf zu reden, zu zeigen oder deinen Computer zu bedienen.")
        divider: false
    }

    GroupLabel { text: qsTr("Zwei Arten zu helfen") }

    Text {
        id: helpText
        width: root.width
        topPadding: 6
        wrapMode: Text.Wrap
        text: qsTr("Sag „Erklär mir …“, und Pello führt dich Schritt für Schritt: Er zeigt mit seinem Cursor, umkreist Knöpfe und zeichnet auf dem Whiteboard. Sag „Mach …“, und er bedient deinen Computer selbst – du siehst jeden Klick. Mit esc hältst du ihn jederzeit an.")
        font.family: Theme.textFont
        font.pointSize: Theme.px(13)
        color: Theme.textSecondary
        // Line spacing 3 on top of the font's own.
        lineHeightMode: Text.FixedHeight
        lineHeight: metrics.height + 3
        FontMetrics { id: metrics; font: helpText.font }
    }
}
