import QtQuick
import Yarlo

// The room over the video: a pill with the code and the head count. A tap opens the room
// panel.
Rectangle {
    id: badge
    objectName: "watchBadge"
    property var room: ({})
    signal tapped()

    readonly property QtObject texts: QtObject {
        readonly property string prefix: "房间 "
        readonly property string separator: " · "
        readonly property string suffix: " 人"
    }

    AdvWatchRoomView {
        id: view
        room: badge.room || ({})
    }

    implicitWidth: row.implicitWidth + 22
    implicitHeight: 28
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: mouse.containsMouse ? Qt.rgba(0, 0, 0, 0.72) : Qt.rgba(0, 0, 0, 0.55)
    border.color: Qt.rgba(1, 1, 1, 0.16)
    Accessible.role: Accessible.Button
    Accessible.name: label.text

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        ImmIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "group"
            size: 16
            color: PcTheme.accent
        }
        Text {
            id: label
            objectName: "watchBadgeText"
            anchors.verticalCenter: parent.verticalCenter
            text: badge.texts.prefix + view.code + badge.texts.separator + view.memberCount
                  + badge.texts.suffix
            textFormat: Text.PlainText
            color: "#FFFFFF"
            font.pixelSize: 11
            font.bold: true
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: badge.tapped()
    }
}
