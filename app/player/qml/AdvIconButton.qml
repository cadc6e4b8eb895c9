import QtQuick
import Yarlo

// A round icon button of the player's bars; lights up under the pointer.
Rectangle {
    id: button
    property string icon: ""
    property string tooltip: ""
    property real iconSize: 24
    property bool active: false
    signal clicked()

    readonly property bool hovered: mouse.containsMouse

    implicitWidth: 40
    implicitHeight: 40
    radius: width / 2
    color: mouse.pressed ? Qt.rgba(1, 1, 1, 0.18) : hovered ? Qt.rgba(1, 1, 1, 0.1) : "transparent"
    opacity: enabled ? 1 : 0.4
    Behavior on color { ColorAnimation { duration: 120 } }

    Accessible.role: Accessible.Button
    Accessible.name: tooltip

    ImmIcon {
        anchors.centerIn: parent
        name: button.icon
        size: button.iconSize
        color: button.active ? PcTheme.accent : "#FFFFFF"
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
    ImmToolTip {
        shown: button.hovered && button.tooltip !== ""
        text: button.tooltip
    }
}
