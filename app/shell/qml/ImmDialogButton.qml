import QtQuick
import Yarlo

// A dialog's text button; the highlighted one is filled with the accent colour.
Rectangle {
    id: button
    property string text: ""
    property bool highlighted: false
    signal clicked()
    readonly property bool hovered: mouse.containsMouse

    implicitWidth: Math.max(84, label.implicitWidth + 36)
    implicitHeight: 38
    width: implicitWidth
    height: implicitHeight
    radius: 10
    color: highlighted ? (hovered ? PcTheme.accentHover : PcTheme.accent)
                       : (hovered ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(1, 1, 1, 0.06))
    border.color: highlighted ? "transparent" : Qt.rgba(1, 1, 1, 0.1)
    Behavior on color { ColorAnimation { duration: 140 } }
    Accessible.role: Accessible.Button
    Accessible.name: text

    Text {
        id: label
        anchors.centerIn: parent
        text: button.text
        color: button.highlighted ? PcTheme.onAccent : PcTheme.onSurface
        font.pixelSize: 14
        font.bold: button.highlighted
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
