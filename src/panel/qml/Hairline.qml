import QtQuick
import Pello

// A full-width divider.
Rectangle {
    implicitHeight: 1
    implicitWidth: parent ? parent.width : 0
    height: 1
    color: Theme.hairline
}
