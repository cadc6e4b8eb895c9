import QtQuick
import Yarlo

// A dialog's button. The highlighted one is filled with the accent colour, an outlined one has
// only a frame, a flat one is text alone; an optional symbol stands before the label. Disabled
// buttons are dimmed and take no clicks.
Rectangle {
    id: button
    property string text: ""
    property bool highlighted: false
    property bool outlined: false
    property bool flat: false
    property string icon: ""
    signal clicked()
    readonly property bool hovered: mouse.containsMouse && enabled

    implicitWidth: Math.max(flat ? 0 : 84, content.implicitWidth + (flat ? 20 : 36))
    implicitHeight: 38
    width: implicitWidth
    height: implicitHeight
    radius: 10
    opacity: enabled ? 1 : 0.45
    readonly property bool pressed: mouse.pressed && enabled
    color: highlighted ? (pressed ? Qt.darker(PcTheme.accent, 1.15)
                                  : hovered ? PcTheme.accentHover : PcTheme.accent)
                       : pressed ? Qt.rgba(1, 1, 1, 0.16)
                       : flat ? (hovered ? Qt.rgba(1, 1, 1, 0.07) : "transparent")
                       : outlined ? (hovered ? Qt.rgba(1, 1, 1, 0.07) : "transparent")
                       : (hovered ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(1, 1, 1, 0.06))
    border.color: highlighted || flat ? "transparent"
                                      : outlined ? (hovered ? Qt.rgba(1, 1, 1, 0.42)
                                                            : Qt.rgba(1, 1, 1, 0.24))
                                      : Qt.rgba(1, 1, 1, 0.1)
    Behavior on color { ColorAnimation { duration: 140 } }
    Behavior on opacity { NumberAnimation { duration: 140 } }
    Accessible.role: Accessible.Button
    Accessible.name: text

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 7
        ImmIcon {
            visible: button.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: button.icon
            size: 18
            color: label.color
        }
        Text {
            id: label
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            color: button.highlighted ? PcTheme.onAccent
                                      : button.flat && !button.hovered ? PcTheme.onSurfaceMuted
                                                                       : PcTheme.onSurface
            font.pixelSize: 14
            font.bold: button.highlighted
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: button.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: button.clicked()
    }
}
