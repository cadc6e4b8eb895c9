import QtQuick
import Yarlo

// One choice of a side panel: its label, a note below it when there is one, and a tick when it
// is the one in force.
Rectangle {
    id: row
    property string label: ""
    property string note: ""
    property bool selected: false
    signal chosen()

    width: parent ? parent.width : 0
    height: note === "" ? 50 : 62
    radius: 10
    color: mouse.containsMouse ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
    Behavior on color { ColorAnimation { duration: 100 } }

    Column {
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.right: tick.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Text {
            width: parent.width
            text: row.label
            textFormat: Text.PlainText
            color: row.selected ? PcTheme.accent : PcTheme.onSurface
            font.pixelSize: 15
            font.weight: row.selected ? Font.DemiBold : Font.Normal
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            visible: row.note !== ""
            text: row.note
            textFormat: Text.PlainText
            color: PcTheme.onSurfaceFaint
            font.pixelSize: 12
            elide: Text.ElideRight
        }
    }
    ImmIcon {
        id: tick
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        visible: row.selected
        name: "check"
        size: 20
        color: PcTheme.accent
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.chosen()
    }
}
