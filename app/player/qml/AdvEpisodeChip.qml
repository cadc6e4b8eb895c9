import QtQuick
import Yarlo

// One episode: its name centred in a fixed width on one line; the current one with an accent
// frame on an accent tint in bold white; a badge ("预告", "点映", ...) in the top right corner.
Rectangle {
    id: chip
    property string text: ""
    property string badge: ""
    property bool selected: false
    signal clicked()

    width: 96
    height: 38
    radius: 9
    color: selected ? Qt.rgba(0.94, 0.29, 0.21, 0.2)
                    : mouse.containsMouse ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(1, 1, 1, 0.06)
    border.color: selected ? PcTheme.accent : Qt.rgba(1, 1, 1, 0.06)
    border.width: selected ? 1.5 : 1
    Behavior on color { ColorAnimation { duration: 120 } }

    Text {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: chip.text
        textFormat: Text.PlainText
        color: chip.selected ? "#FFFFFF" : PcTheme.onSurface
        font.pixelSize: 13
        font.weight: chip.selected ? Font.Bold : Font.Normal
        elide: Text.ElideRight
    }
    Rectangle {
        objectName: "episodeBadge"
        visible: chip.badge !== ""
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: -5
        anchors.rightMargin: -4
        width: badgeText.implicitWidth + 8
        height: 16
        radius: 5
        color: PcTheme.accent
        Text {
            id: badgeText
            anchors.centerIn: parent
            text: chip.badge
            textFormat: Text.PlainText
            color: "#FFFFFF"
            font.pixelSize: 10
            font.weight: Font.Bold
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.clicked()
    }
}
