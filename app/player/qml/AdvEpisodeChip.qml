import QtQuick
import Yarlo

// One episode of the current source: its name centred in a fixed width; the current one lit.
Rectangle {
    id: chip
    property string text: ""
    property bool selected: false
    signal clicked()

    width: 96
    height: 36
    radius: 9
    color: selected ? PcTheme.accent
                    : mouse.containsMouse ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(1, 1, 1, 0.07)
    border.color: selected ? "transparent" : Qt.rgba(1, 1, 1, 0.06)
    Behavior on color { ColorAnimation { duration: 120 } }

    Text {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: chip.text
        color: chip.selected ? PcTheme.onAccent : PcTheme.onSurface
        font.pixelSize: 13
        font.weight: chip.selected ? Font.DemiBold : Font.Normal
        elide: Text.ElideRight
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.clicked()
    }
}
