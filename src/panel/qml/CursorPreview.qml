import QtQuick
import Pello

// The agent's cursor as a sample, drifting slowly on a Lissajous path inside its 120 × 84 frame.
Item {
    id: root
    property string style: "arrow"
    property color color: Theme.blue
    // Named so, not `scale`: the item's own scale would shrink the frame too.
    property real cursorScale: 1

    implicitWidth: 120
    implicitHeight: 84

    // Seconds on the wall clock, so every preview drifts in step.
    property real t: Date.now() / 1000
    FrameAnimation {
        running: root.visible
        onTriggered: root.t = Date.now() / 1000
    }

    PelloCursor {
        id: cursor
        objectName: "previewCursor"
        readonly property point at: PreferenceFormat.cursorPreviewPoint(root.t)
        x: at.x
        y: at.y
        style: root.style
        color: root.color
        scale: root.cursorScale
    }
}
