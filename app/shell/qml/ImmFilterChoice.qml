import QtQuick
import Yarlo

// One value of a filter row: a small text button, white on the accent colour when chosen, dim on
// no background otherwise.
Rectangle {
    id: choice
    property string text: ""
    property bool selected: false
    signal clicked()
    readonly property bool hovered: mouse.containsMouse

    implicitWidth: label.implicitWidth + 22
    implicitHeight: 28
    radius: 7
    color: selected ? (hovered ? PcTheme.accentHover : PcTheme.accent)
                    : mouse.pressed ? Qt.rgba(1, 1, 1, 0.13)
                    : hovered ? Qt.rgba(1, 1, 1, 0.07) : "transparent"
    scale: mouse.pressed ? 0.96 : 1
    Behavior on color { ColorAnimation { duration: 130 } }
    Behavior on scale { NumberAnimation { duration: 90 } }
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: selected

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: choice.text
        color: choice.selected ? PcTheme.onAccent
                               : choice.hovered ? PcTheme.onSurface : PcTheme.onSurfaceMuted
        font.pixelSize: 13
        font.bold: choice.selected
        Behavior on color { ColorAnimation { duration: 130 } }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: choice.clicked()
    }
}
