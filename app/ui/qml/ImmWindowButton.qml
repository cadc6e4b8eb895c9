import QtQuick
import Yarlo

// One of the three window buttons. On hover the close button turns red, the others light up
// faintly.
Rectangle {
    id: button
    property string icon: ""
    property string tooltip: ""
    property bool isClose: false
    property real iconSize: 18
    property bool tooltipBelow: false
    signal clicked()

    readonly property bool hovered: mouse.containsMouse

    implicitWidth: 40
    implicitHeight: 34
    radius: 8
    color: isClose ? (hovered ? (mouse.pressed ? "#C42B1C" : "#E81123") : "transparent")
                   : (hovered ? Qt.rgba(1, 1, 1, mouse.pressed ? 0.16 : 0.09) : "transparent")
    Behavior on color { ColorAnimation { duration: 120 } }

    Accessible.role: Accessible.Button
    Accessible.name: tooltip

    ImmIcon {
        anchors.centerIn: parent
        name: button.icon
        size: button.iconSize
        color: button.hovered ? "#FFFFFF" : PcTheme.onSurfaceMuted
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }

    ImmToolTip {
        shown: button.hovered && button.tooltip !== ""
        below: button.tooltipBelow
        text: button.tooltip
    }
}
