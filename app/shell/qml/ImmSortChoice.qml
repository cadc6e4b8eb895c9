import QtQuick
import Yarlo

// One sort order of the category page: bold text, cyan when it is the one in force, dim
// otherwise, with a short underline that marks the chosen one.
Item {
    id: choice
    property string text: ""
    property bool selected: false
    property color selectedColor: "#4FD8E8"
    signal clicked()
    readonly property bool hovered: mouse.containsMouse

    implicitWidth: label.implicitWidth + 20
    implicitHeight: 34
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: selected

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: mouse.pressed ? Qt.rgba(1, 1, 1, 0.12)
                             : choice.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
        Behavior on color { ColorAnimation { duration: 130 } }
    }
    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: choice.text
        color: choice.selected ? choice.selectedColor
                               : choice.hovered ? PcTheme.onSurface : PcTheme.onSurfaceFaint
        font.pixelSize: 15
        font.bold: true
        Behavior on color { ColorAnimation { duration: 130 } }
    }
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 2
        height: 2
        radius: 1
        width: choice.selected ? 16 : 0
        color: choice.selectedColor
        Behavior on width { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: choice.clicked()
    }
}
