import QtQuick
import QtQuick.Controls.Basic
import Yarlo

// A dialog's scrolling area: as tall as its content up to `maxHeight`, then it scrolls, with a
// thin scroll bar at the right edge. The content is one column as wide as the area.
Flickable {
    id: area
    property real maxHeight: 320
    default property alias content: column.data
    readonly property bool scrolls: contentHeight > height + 0.5

    implicitHeight: Math.min(column.implicitHeight, maxHeight)
    height: implicitHeight
    contentWidth: width
    contentHeight: column.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick
    interactive: scrolls

    Column {
        id: column
        // Room for the scroll bar once the text is longer than the area.
        width: area.width - (area.scrolls ? 14 : 0)
    }

    ScrollBar.vertical: ScrollBar {
        id: bar
        policy: area.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        padding: 1
        contentItem: Rectangle {
            implicitWidth: 5
            radius: 3
            color: Qt.rgba(1, 1, 1, bar.pressed ? 0.42 : bar.hovered ? 0.32 : 0.2)
            opacity: area.scrolls ? 1 : 0
        }
        background: Item {}
    }
}
