import QtQuick
import Yarlo

// The poster card: picture (cover, fade, badge, heart), name and a second line. Hovering grows
// the picture a little and shows a play circle; a click plays, the heart toggles the favorite.
Item {
    id: card
    property var vod
    property bool loved: false
    // What lies behind the card, for its rounded corners.
    property color backdrop: PcTheme.background
    signal play()
    signal toggleLove()

    // Texts of this card.
    readonly property QtObject texts: QtObject {
        readonly property string hd: "高清"
        readonly property string love: "收藏"
        readonly property string unlove: "取消收藏"
    }

    readonly property bool hovered: cardMouse.containsMouse || heart.hovered
    readonly property string secondLine: vod
        ? (vod.sub !== "" ? vod.sub : vod.year + " · " + vod.typeName) : ""

    Accessible.role: Accessible.Button
    Accessible.name: vod ? vod.name : ""

    MouseArea {
        id: cardMouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.play()
    }

    Item {
        id: pictureArea
        objectName: "cardPicture"
        width: parent.width
        height: parent.height - textBlock.height - 8
        // A press sinks the picture a little under the finger.
        scale: cardMouse.pressed ? 1.0 : card.hovered ? 1.025 : 1.0
        Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }

        ImmRoundedClip {
            anchors.fill: parent
            radius: 10
            backdrop: card.backdrop
            NetworkImage {
                anchors.fill: parent
                url: card.vod ? card.vod.cover : ""
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: parent.height * 0.42
                gradient: Gradient {
                    GradientStop { position: 0.0; color: "transparent" }
                    GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.78) }
                }
            }
            Rectangle {
                anchors.fill: parent
                color: Qt.rgba(0, 0, 0, cardMouse.pressed ? 0.3 : card.hovered ? 0.18 : 0)
                Behavior on color { ColorAnimation { duration: 150 } }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: "transparent"
            border.color: Qt.rgba(1, 1, 1, card.hovered ? 0.22 : 0.06)
            Behavior on border.color { ColorAnimation { duration: 150 } }
        }

        Badge {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 8
            maxWidth: pictureArea.width - 16
            text: card.vod && card.vod.remarks !== "" ? card.vod.remarks : card.texts.hd
        }

        Rectangle {
            anchors.centerIn: parent
            width: 46
            height: 46
            radius: 23
            color: "#FFFFFF"
            opacity: card.hovered ? 0.95 : 0
            scale: card.hovered ? 1 : 0.8
            Behavior on opacity { NumberAnimation { duration: 150 } }
            Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
            ImmIcon {
                anchors.centerIn: parent
                anchors.horizontalCenterOffset: 1
                name: "play_arrow"
                size: 28
                color: "#111114"
            }
        }

        ImmHeartButton {
            id: heart
            objectName: "cardHeart"
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 8
            loved: card.loved
            tooltip: card.loved ? card.texts.unlove : card.texts.love
            onClicked: card.toggleLove()
        }
    }

    Column {
        id: textBlock
        anchors.top: pictureArea.bottom
        anchors.topMargin: 8
        width: parent.width
        spacing: 3
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: card.vod ? card.vod.name : ""
            color: card.hovered ? "#FFFFFF" : PcTheme.onSurface
            font.pixelSize: 14
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: card.secondLine
            color: PcTheme.onSurfaceFaint
            font.pixelSize: 12
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
