import QtQuick
import Yarlo

// A small square icon button of the hero: dark and translucent, accent-filled when highlighted.
Rectangle {
    id: action
    property string icon: ""
    property string tooltip: ""
    property bool highlighted: false
    signal clicked()
    readonly property bool hovered: mouse.containsMouse

    width: 46
    height: 46
    radius: 12
    color: highlighted ? (hovered ? PcTheme.accentHover : PcTheme.accent)
                       : (hovered ? Qt.rgba(1, 1, 1, 0.2) : Qt.rgba(1, 1, 1, 0.12))
    border.color: highlighted ? "transparent" : Qt.rgba(1, 1, 1, 0.16)
    Behavior on color { ColorAnimation { duration: 150 } }
    Accessible.role: Accessible.Button
    Accessible.name: tooltip

    ImmIcon {
        anchors.centerIn: parent
        name: action.icon
        size: 22
        color: "#FFFFFF"
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: action.clicked()
    }
    ImmToolTip {
        shown: action.hovered && action.tooltip !== ""
        text: action.tooltip
    }
}
