import QtQuick
import QtQuick.Controls.Basic
import Yarlo

// A dialog's scrolling area: as tall as its content up to `maxHeight`, then it scrolls, with a
// thin scroll bar at the right edge and a soft fade where more text waits below. The content is
// one column as wide as the area.
Item {
    id: area
    property real maxHeight: 320
    // What the area stands on, for the fade at its lower edge.
    property color fadeColor: "#17171B"
    default property alias content: column.data
    readonly property alias contentHeight: flick.contentHeight
    property alias contentY: flick.contentY
    readonly property bool scrolls: flick.contentHeight > flick.height + 0.5

    implicitHeight: Math.min(column.implicitHeight, maxHeight)
    height: implicitHeight

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        interactive: area.scrolls

        Column {
            id: column
            // Room for the scroll bar once the text is longer than the area.
            width: flick.width - (area.scrolls ? 14 : 0)
        }

        ScrollBar.vertical: ScrollBar {
            id: bar
            policy: area.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            padding: 1
            contentItem: Rectangle {
                implicitWidth: 5
                radius: 3
                color: Qt.rgba(1, 1, 1, bar.pressed ? 0.42 : bar.hovered ? 0.32 : 0.2)
            }
            background: Item {}
        }
    }

    Rectangle {
        objectName: "scrollFade"
        visible: area.scrolls && flick.contentY + flick.height < flick.contentHeight - 1
        anchors.bottom: parent.bottom
        x: 0
        width: column.width
        height: 36
        gradient: Gradient {
            GradientStop {
                position: 0
                color: Qt.rgba(area.fadeColor.r, area.fadeColor.g, area.fadeColor.b, 0)
            }
            GradientStop { position: 1; color: area.fadeColor }
        }
    }
}
