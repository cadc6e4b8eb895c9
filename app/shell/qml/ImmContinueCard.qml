import QtQuick
import Yarlo

// The continue-watching card: a landscape picture, the name, line and episode, and how far the
// viewer got. A click plays the record.
Item {
    id: card
    property var record
    // What lies behind the card, for its rounded corners.
    property color backdrop: PcTheme.background
    signal play()

    readonly property bool hovered: mouse.containsMouse
    readonly property string source: record ? ImmRules.continueSource(record) : ""
    readonly property string episode: record ? ImmRules.continueEpisode(record) : ""
    readonly property string progress: record ? ImmRules.continueProgress(record) : ""

    Accessible.role: Accessible.Button
    Accessible.name: [record ? record.name : "", source, episode, progress].join("，")

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.play()
    }

    Item {
        id: picture
        width: parent.width
        height: Math.round(width * 9 / 16)
        scale: card.hovered ? 1.025 : 1.0
        Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }

        ImmRoundedClip {
            anchors.fill: parent
            radius: 10
            backdrop: card.backdrop
            NetworkImage {
                anchors.fill: parent
                url: card.record ? (card.record.slide !== "" ? card.record.slide : card.record.cover) : ""
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: parent.height * 0.5
                gradient: Gradient {
                    GradientStop { position: 0.0; color: "transparent" }
                    GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.72) }
                }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: "transparent"
            border.color: Qt.rgba(1, 1, 1, card.hovered ? 0.22 : 0.06)
            Behavior on border.color { ColorAnimation { duration: 150 } }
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
    }

    Column {
        anchors.top: picture.bottom
        anchors.topMargin: 9
        width: parent.width
        spacing: 3
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: card.record ? card.record.name : ""
            color: card.hovered ? "#FFFFFF" : PcTheme.onSurface
            font.pixelSize: 14
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: card.source + "  " + card.episode
            color: PcTheme.onSurfaceFaint
            font.pixelSize: 12
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            textFormat: Text.PlainText
            objectName: "continueProgress"
            width: parent.width
            text: card.progress
            color: PcTheme.accent
            font.pixelSize: 12
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
