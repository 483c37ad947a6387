import QtQuick
import Qt5Compat.GraphicalEffects
import Pello

// The overlay over one screen, bottom to top: the user's ink, the agent's shapes, click ripples and the
// agent's cursor. Everything stands at overlay-local points; nothing runs while nothing changes.
Item {
    id: root
    required property OverlayModel overlay
    required property PelloSettings settings
    // Everything at rest at once, for the design snapshots: shapes drawn, a ripple halfway.
    property bool still: false
    readonly property color agentColor: OverlayDrawing.agentColor(settings.cursorColor)
    readonly property var easeOut: [0, 0, 0.58, 1, 1, 1]

    // The model's lists are replaced on every change; these keep one delegate per id, so a running
    // draw-on or ripple is not restarted by an unrelated change.
    ListModel { id: shapeItems }
    ListModel { id: rippleItems }
    property var shapeData: ({})

    function indexOf(items, id) {
        for (let i = 0; i < items.count; ++i) {
            if (items.get(i).itemId === id)
                return i
        }
        return -1
    }
    function syncShapes() {
        const shapes = overlay.shapes
        const ids = shapes.map(s => s.id)
        for (let i = shapeItems.count - 1; i >= 0; --i) {
            const item = shapeItems.get(i)
            if (item.leaving || ids.indexOf(item.itemId) >= 0)
                continue
            if (overlay.transition > 0)
                shapeItems.setProperty(i, "leaving", true)
            else
                shapeItems.remove(i)
        }
        for (const shape of shapes) {
            if (indexOf(shapeItems, shape.id) < 0) {
                shapeData[shape.id] = shape
                shapeItems.append({ itemId: shape.id, leaving: false })
            }
        }
    }
    function removeShape(id) {
        const index = indexOf(shapeItems, id)
        if (index >= 0)
            shapeItems.remove(index)
        delete shapeData[id]
    }
    function syncRipples() {
        const ripples = overlay.ripples
        const ids = ripples.map(r => r.id)
        for (let i = rippleItems.count - 1; i >= 0; --i) {
            if (ids.indexOf(rippleItems.get(i).itemId) < 0)
                rippleItems.remove(i)
        }
        for (const ripple of ripples) {
            if (indexOf(rippleItems, ripple.id) < 0)
                rippleItems.append({ itemId: ripple.id, px: ripple.x, py: ripple.y })
        }
    }

    Connections {
        target: root.overlay
        function onShapesChanged() { root.syncShapes() }
        function onRipplesChanged() { root.syncRipples() }
        function onCursorChanged() { cursorHolder.follow() }
    }
    Component.onCompleted: {
        syncShapes()
        syncRipples()
        cursorHolder.follow()
    }

    // Ink, with one glow for the whole layer. The layer covers only the strokes (and room for the glow):
    // it is drawn again on every sample.
    Item {
        id: inkLayer
        objectName: "inkLayer"
        readonly property rect area: OverlayDrawing.inkBounds(root.overlay.ink)
        x: area.x - 16
        y: area.y - 16
        width: area.width + 32
        height: area.height + 32
        opacity: root.overlay.inkOpacity
        visible: root.overlay.ink.length > 0 && opacity > 0
        // The software renderer draws no layer effects: there the strokes go without their glow.
        layer.enabled: visible && GraphicsInfo.api !== GraphicsInfo.Software
        layer.samples: 4
        layer.effect: DropShadow {
            transparentBorder: true
            color: Qt.alpha(OverlayDrawing.inkColor(), 0.45)
            radius: 6
            samples: 13
        }
        Repeater {
            model: root.overlay.ink
            InkPath {
                x: -inkLayer.x
                y: -inkLayer.y
                points: modelData
            }
        }
    }

    Repeater {
        model: shapeItems
        ShapeView {
            id: shapeView
            objectName: "shapeView"
            required property string itemId
            required property bool leaving
            anchors.fill: parent
            shape: root.shapeData[itemId]
            color: root.agentColor
            labels: root.settings.pointerLabels
            reduceMotion: root.settings.reduceMotion
            still: root.still
            opacity: root.still ? 1 : 0
            Component.onCompleted: if (!root.still) appear.start()
            onLeavingChanged: if (leaving) { appear.stop(); leave.duration = root.overlay.transition; leave.start() }
            NumberAnimation {
                id: appear
                target: shapeView; property: "opacity"; to: 1; duration: 200
                easing.type: Easing.Bezier; easing.bezierCurve: root.easeOut
            }
            NumberAnimation {
                id: leave
                target: shapeView; property: "opacity"; to: 0
                easing.type: Easing.Bezier; easing.bezierCurve: root.easeOut
                onFinished: root.removeShape(shapeView.itemId)
            }
        }
    }

    Repeater {
        model: rippleItems
        RippleView {
            required property real px
            required property real py
            x: px - width / 2
            y: py - height / 2
            color: root.agentColor
            still: root.still
        }
    }

    // The cursor's 1 × 1 anchor centred on the model's point.
    Item {
        id: cursorHolder
        objectName: "cursorHolder"
        width: 1
        height: 1
        property bool glide: true

        // A hidden cursor jumps to its start; otherwise it glides on a spring, or eases with reduced motion.
        function follow() {
            const p = root.overlay.cursor
            easeMove.stop()
            if (root.overlay.cursorJumps) {
                glide = false
                x = p.x - 0.5
                y = p.y - 0.5
                glide = true
            } else if (root.settings.reduceMotion) {
                glide = false
                easeX.to = p.x - 0.5
                easeY.to = p.y - 0.5
                easeMove.start()
                glide = true
            } else {
                x = p.x - 0.5
                y = p.y - 0.5
            }
        }
        readonly property bool moving: springX.running || springY.running || easeMove.running
        Behavior on x { enabled: cursorHolder.glide && !root.settings.reduceMotion; PelloSpring { id: springX; response: 0.62; dampingFraction: 0.82; epsilon: 0.05 } }
        Behavior on y { enabled: cursorHolder.glide && !root.settings.reduceMotion; PelloSpring { id: springY; response: 0.62; dampingFraction: 0.82; epsilon: 0.05 } }
        ParallelAnimation {
            id: easeMove
            NumberAnimation { id: easeX; target: cursorHolder; property: "x"; duration: 150; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
            NumberAnimation { id: easeY; target: cursorHolder; property: "y"; duration: 150; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
        }

        // Comes and goes by scale from 0.6 about the anchor with a fade, as long as the model's change says.
        opacity: root.overlay.cursorVisible ? 1 : 0
        scale: root.overlay.cursorVisible ? 1 : 0.6
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: root.overlay.transition; easing.type: Easing.Bezier; easing.bezierCurve: root.easeOut } }
        Behavior on scale { NumberAnimation { duration: root.overlay.transition; easing.type: Easing.Bezier; easing.bezierCurve: root.easeOut } }

        PelloCursor {
            objectName: "pelloCursor"
            x: 0.5
            y: 0.5
            style: root.settings.cursorStyle
            color: root.agentColor
            scale: root.settings.cursorSize
            label: root.overlay.cursorLabel
        }
    }
}
