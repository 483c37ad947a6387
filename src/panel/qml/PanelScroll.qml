import QtQuick
import Pello

// A vertical scroll area without indicators; a plain full-height column in snapshot mode.
Flickable {
    id: root
    property bool snapshotMode: false
    default property alias content: column.data

    contentWidth: width
    contentHeight: column.implicitHeight
    clip: !snapshotMode
    interactive: !snapshotMode
    boundsBehavior: Flickable.StopAtBounds

    Column {
        id: column
        width: root.width
    }
}
