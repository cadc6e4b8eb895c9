import QtQuick
import Yarlo

// The favorite heart on a picture: filled and accent-coloured while loved.
Rectangle {
    id: heart
    property bool loved: false
    property string tooltip: ""
    signal clicked()
    readonly property bool hovered: mouse.containsMouse

    width: 30
    height: 30
    radius: 15
    color: hovered ? Qt.rgba(0, 0, 0, 0.72) : Qt.rgba(0, 0, 0, 0.5)
    Behavior on color { ColorAnimation { duration: 120 } }
    Accessible.role: Accessible.Button
    Accessible.name: tooltip

    ImmIcon {
        anchors.centerIn: parent
        name: heart.loved ? "favorite" : "favorite_border"
        size: 17
        color: heart.loved ? PcTheme.accent : "#FFFFFF"
        scale: heart.hovered ? 1.1 : 1
        Behavior on scale { NumberAnimation { duration: 120 } }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: heart.clicked()
    }
    ImmToolTip {
        shown: heart.hovered && heart.tooltip !== ""
        text: heart.tooltip
    }
}
