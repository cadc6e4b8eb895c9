import QtQuick
import Yarlo

// The bottom block over the picture: the progress row (position, slider, duration), then the
// control row, over a shade that fades upwards.
Item {
    id: bottom
    objectName: "playerBottom"
    property var playerState: null
    readonly property var player: playerState ? playerState.player : null

    readonly property QtObject texts: QtObject {
        readonly property string play: "播放"
        readonly property string pause: "暂停"
        readonly property string next: "下一集"
    }

    height: 108

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0) }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.82) }
        }
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.bottomMargin: 10
        spacing: 2

        Row {
            width: parent.width
            spacing: 12
            Text {
                id: positionText
                objectName: "playerPosition"
                anchors.verticalCenter: parent.verticalCenter
                text: bottom.playerState ? bottom.playerState.formatMs(bottom.playerState.positionMs) : "00:00"
                color: "#FFFFFF"
                font.pixelSize: 13
            }
            AdvProgressSlider {
                objectName: "playerProgress"
                width: parent.width - positionText.width - durationText.width - 2 * parent.spacing
                anchors.verticalCenter: parent.verticalCenter
                positionMs: bottom.playerState ? bottom.playerState.positionMs : 0
                durationMs: bottom.playerState ? bottom.playerState.durationMs : 0
                onSeekRequested: function(ms) { bottom.playerState.seekTo(ms) }
            }
            Text {
                id: durationText
                objectName: "playerDuration"
                anchors.verticalCenter: parent.verticalCenter
                text: bottom.playerState ? bottom.playerState.formatMs(bottom.playerState.durationMs) : "00:00"
                color: Qt.rgba(1, 1, 1, 0.7)
                font.pixelSize: 13
            }
        }

        Row {
            spacing: 6
            AdvIconButton {
                objectName: "playerPlayPause"
                readonly property bool playing: bottom.playerState ? bottom.playerState.playing : false
                icon: playing ? "pause" : "play_arrow"
                iconSize: 30
                tooltip: playing ? bottom.texts.pause : bottom.texts.play
                onClicked: bottom.playerState.togglePlay()
            }
            AdvIconButton {
                objectName: "playerNext"
                icon: "skip_next"
                iconSize: 28
                tooltip: bottom.texts.next
                onClicked: bottom.playerState.startNextEpisode()
            }
        }
    }
}
