import QtQuick
import Yarlo

// The watch-together room a search for its code found: a box tinted with the accent, the room's
// title, episode, code and whether it needs a password, and the way in.
Rectangle {
    id: card
    objectName: "watchRoomResult"
    property var room: ({})
    property bool joinAvailable: false
    signal join()

    // Texts of this card.
    readonly property QtObject texts: QtObject {
        readonly property string heading: "找到一起看房间"
        readonly property string enter: "进入房间"
    }

    implicitHeight: Math.max(76, row.implicitHeight + 32)
    radius: 14
    color: Qt.rgba(PcTheme.accent.r, PcTheme.accent.g, PcTheme.accent.b, hover.hovered ? 0.17 : 0.12)
    border.color: Qt.rgba(PcTheme.accent.r, PcTheme.accent.g, PcTheme.accent.b, 0.42)
    Behavior on color { ColorAnimation { duration: 150 } }

    HoverHandler { id: hover }

    Row {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        spacing: 16

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            radius: 22
            color: Qt.rgba(PcTheme.accent.r, PcTheme.accent.g, PcTheme.accent.b, 0.22)
            ImmIcon {
                anchors.centerIn: parent
                name: "group"
                size: 24
                color: PcTheme.accentHover
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - 44 - enter.width - 2 * row.spacing
            spacing: 4
            Text {
                textFormat: Text.PlainText
                objectName: "roomHeading"
                width: parent.width
                text: card.texts.heading
                color: PcTheme.onSurface
                font.pixelSize: 16
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                textFormat: Text.PlainText
                objectName: "roomDetail"
                width: parent.width
                text: ImmRules.roomDetail(card.room)
                color: PcTheme.onSurfaceMuted
                font.pixelSize: 13
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        ImmDialogButton {
            id: enter
            objectName: "roomJoin"
            anchors.verticalCenter: parent.verticalCenter
            text: card.texts.enter
            icon: "login"
            highlighted: true
            enabled: card.joinAvailable
            onClicked: card.join()
        }
    }
}
