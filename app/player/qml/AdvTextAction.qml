import QtQuick
import Yarlo

// A text button of the bottom bar: a small bold label, in the accent colour when highlighted
// (a sleep timer on, in a room), else a muted white.
Rectangle {
    id: action
    property string text: ""
    property bool highlighted: false
    signal clicked()

    readonly property bool hovered: mouse.containsMouse

    implicitWidth: label.implicitWidth + 24
    implicitHeight: 32
    radius: 8
    color: mouse.pressed ? Qt.rgba(1, 1, 1, 0.16) : hovered ? Qt.rgba(1, 1, 1, 0.09) : "transparent"
    Behavior on color { ColorAnimation { duration: 120 } }

    Accessible.role: Accessible.Button
    Accessible.name: text

    Text {
        id: label
        anchors.centerIn: parent
        text: action.text
        textFormat: Text.PlainText
        color: action.highlighted ? PcTheme.accent
                                  : action.hovered ? "#FFFFFF" : Qt.rgba(1, 1, 1, 0.78)
        font.pixelSize: 13
        font.weight: Font.Bold
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: action.clicked()
    }
}
