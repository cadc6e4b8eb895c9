import QtQuick
import QtQuick.Controls.Basic
import Yarlo

// The column beside the picture: the title and its facts, the favorite button, the source
// choice and the tabs of episodes, discussion and related titles.
Rectangle {
    id: details
    objectName: "videoDetails"
    property var playerState: null

    readonly property QtObject texts: QtObject {
        readonly property string scoreSuffix: "分"
        readonly property string loved: "已收藏"
        readonly property string love: "收藏"
        readonly property string source: "播放线路"
    }

    color: "#0D0D0F"

    Flickable {
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        contentHeight: content.implicitHeight + 36
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: content
            y: 18
            width: parent.width
            spacing: 14

            Text {
                objectName: "detailsTitle"
                width: parent.width
                text: details.playerState ? details.playerState.title : ""
                textFormat: Text.PlainText
                color: "#FFFFFF"
                font.pixelSize: 22
                font.weight: Font.Bold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Flow {
                objectName: "detailTags"
                width: parent.width
                spacing: 6
                Repeater {
                    model: details.playerState ? details.playerState.detailTags : []
                    Rectangle {
                        required property string modelData
                        width: tagText.implicitWidth + 14
                        height: 24
                        radius: 6
                        color: "transparent"
                        border.color: Qt.rgba(1, 1, 1, 0.18)
                        Text {
                            id: tagText
                            anchors.centerIn: parent
                            text: modelData
                            textFormat: Text.PlainText
                            color: PcTheme.onSurfaceMuted
                            font.pixelSize: 12
                        }
                    }
                }
            }
            Item {
                width: parent.width
                height: score.implicitHeight
                Row {
                    anchors.bottom: parent.bottom
                    spacing: 3
                    Text {
                        id: score
                        objectName: "detailScore"
                        text: details.playerState ? details.playerState.scoreText : ""
                        textFormat: Text.PlainText
                        color: "#FFB547"
                        font.pixelSize: 28
                        font.weight: Font.Black
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.baseline: score.baseline
                        text: details.texts.scoreSuffix
                        color: "#FFB547"
                        font.pixelSize: 13
                    }
                }
                Text {
                    objectName: "detailHits"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 4
                    text: details.playerState ? details.playerState.hitsText : ""
                    textFormat: Text.PlainText
                    color: PcTheme.onSurfaceFaint
                    font.pixelSize: 12
                }
            }
            Text {
                objectName: "detailIntroduction"
                width: parent.width
                visible: text !== ""
                text: details.playerState ? details.playerState.introduction : ""
                textFormat: Text.PlainText
                color: PcTheme.onSurfaceMuted
                font.pixelSize: 13
                lineHeight: 1.25
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
            }
            Rectangle {
                objectName: "favoriteButton"
                readonly property bool loved: details.playerState ? details.playerState.loved : false
                width: parent.width
                height: 42
                radius: 12
                color: loved ? Qt.rgba(0.94, 0.29, 0.21, 0.16)
                             : favMouse.containsMouse ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(1, 1, 1, 0.06)
                border.color: loved ? Qt.rgba(0.94, 0.29, 0.21, 0.6) : Qt.rgba(1, 1, 1, 0.1)
                Behavior on color { ColorAnimation { duration: 140 } }
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    ImmIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: parent.parent.loved ? "favorite" : "favorite_border"
                        size: 20
                        color: parent.parent.loved ? PcTheme.accent : PcTheme.onSurface
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "favoriteLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.parent.loved ? details.texts.loved : details.texts.love
                        color: PcTheme.onSurface
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                }
                MouseArea {
                    id: favMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: details.playerState.startToggleLoved()
                }
            }
            Text {
                textFormat: Text.PlainText
                text: details.texts.source
                color: PcTheme.onSurface
                font.pixelSize: 14
                font.weight: Font.Bold
            }
            PlaybackSourceDropdown {
                width: parent.width
                sources: details.playerState ? details.playerState.groups : []
                currentIndex: details.playerState ? details.playerState.fromIndex : 0
                onChanged: function(index) { details.playerState.startSwitchSource(index) }
            }
            DetailTabSwitcher {
                width: parent.width
                playerState: details.playerState
            }
        }
    }
}
