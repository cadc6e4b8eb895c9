import QtQuick
import QtQuick.Controls.Basic
import Yarlo

// The bottom block over the picture: the progress row (position, slider, length), then the
// control row. The six text buttons sit in a stretch that scrolls sideways when the window is
// narrow; the other controls keep their size.
Item {
    id: bottom
    objectName: "playerBottom"
    property var playerState: null

    readonly property QtObject texts: QtObject {
        readonly property string play: "播放"
        readonly property string pause: "暂停"
        readonly property string next: "下一集"
        readonly property string speed: "倍速"
        readonly property string source: "线路"
        readonly property string episode: "选集"
        readonly property string skip: "片头"
        readonly property string sleep: "睡眠"
        readonly property string watch: "一起看"
        readonly property string volume: "音量"
        readonly property string danmakuOff: "关闭弹幕"
        readonly property string danmakuOn: "开启弹幕"
        readonly property string danmakuHint: "发弹幕"
        readonly property string danmakuClosed: "弹幕已关闭"
        readonly property string danmakuSettings: "弹幕设置"
        readonly property string fullScreen: "全屏播放"
        readonly property string send: "发送"
    }
    readonly property bool danmakuOn: playerState ? playerState.danmakuEnabled : false

    height: 116

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0) }
            GradientStop { position: 0.45; color: Qt.rgba(0, 0, 0, 0.45) }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.86) }
        }
    }
    // The bar takes its own clicks: a click on it is not a tap on the picture.
    MouseArea {
        anchors.fill: parent
        anchors.topMargin: 30
        hoverEnabled: true
        onPressed: function(mouse) { mouse.accepted = true }
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 8
        spacing: 2

        Item {
            width: parent.width
            height: 26
            Text {
                textFormat: Text.PlainText
                id: positionText
                objectName: "playerPosition"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: bottom.playerState ? bottom.playerState.formatMs(bottom.playerState.positionMs) : "00:00"
                color: "#FFFFFF"
                font.pixelSize: 13
            }
            AdvProgressSlider {
                objectName: "playerProgress"
                anchors.left: positionText.right
                anchors.right: durationText.left
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                positionMs: bottom.playerState ? bottom.playerState.positionMs : 0
                durationMs: bottom.playerState ? bottom.playerState.durationMs : 0
                onSeekRequested: function(ms) { bottom.playerState.seekTo(ms) }
            }
            Text {
                textFormat: Text.PlainText
                id: durationText
                objectName: "playerDuration"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: bottom.playerState ? bottom.playerState.formatMs(bottom.playerState.durationMs) : "00:00"
                color: Qt.rgba(1, 1, 1, 0.7)
                font.pixelSize: 13
            }
        }

        Item {
            width: parent.width
            height: 44
            Row {
                id: leading
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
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
            Flickable {
                id: actions
                objectName: "playerActions"
                anchors.left: leading.right
                anchors.leftMargin: 6
                anchors.right: trailing.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                height: 34
                contentWidth: actionRow.implicitWidth
                clip: true
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                interactive: contentWidth > width
                Row {
                    id: actionRow
                    spacing: 2
                    AdvTextAction {
                        objectName: "actionSpeed"
                        text: bottom.texts.speed
                        onClicked: bottom.playerState.startOpenPanel("speed")
                    }
                    AdvTextAction {
                        objectName: "actionSource"
                        text: bottom.texts.source
                        onClicked: bottom.playerState.startOpenPanel("source")
                    }
                    AdvTextAction {
                        objectName: "actionEpisode"
                        text: bottom.texts.episode
                        onClicked: bottom.playerState.startOpenPanel("episode")
                    }
                    AdvTextAction {
                        objectName: "actionSkip"
                        text: bottom.texts.skip
                        onClicked: bottom.playerState.startOpenPanel("skip")
                    }
                    AdvTextAction {
                        objectName: "actionSleep"
                        text: bottom.texts.sleep
                        highlighted: bottom.playerState ? bottom.playerState.sleepActive : false
                        onClicked: bottom.playerState.startOpenPanel("sleep")
                    }
                    AdvTextAction {
                        objectName: "actionWatch"
                        text: bottom.texts.watch
                        highlighted: bottom.playerState ? bottom.playerState.inRoom : false
                        onClicked: bottom.playerState.startOpenWatchTogether()
                    }
                }
            }
            Row {
                id: trailing
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                AdvValueSlider {
                    objectName: "volumeSlider"
                    visible: bottom.playerState ? bottom.playerState.volumeSliderVisible : false
                    width: 96
                    anchors.verticalCenter: parent.verticalCenter
                    from: 0
                    to: 100
                    value: bottom.playerState ? bottom.playerState.engineVolume : 0
                    onMoved: bottom.playerState.startSetVolume(value)
                }
                AdvIconButton {
                    objectName: "volumeButton"
                    icon: bottom.playerState && bottom.playerState.engineVolume <= 0 ? "volume_off" : "volume_up"
                    tooltip: bottom.texts.volume
                    onClicked: bottom.playerState.toggleVolumeSlider()
                }
                AdvIconButton {
                    objectName: "danmakuSwitch"
                    icon: "subtitles"
                    active: bottom.danmakuOn
                    tooltip: bottom.danmakuOn ? bottom.texts.danmakuOff : bottom.texts.danmakuOn
                    onClicked: bottom.playerState.startSetDanmakuEnabled(!bottom.danmakuOn)
                }
                Rectangle {
                    // Narrow windows take it down first, so the text buttons keep some room.
                    width: Math.max(110, Math.min(188, bottom.width * 0.22))
                    height: 34
                    anchors.verticalCenter: parent.verticalCenter
                    radius: 17
                    color: Qt.rgba(1, 1, 1, input.activeFocus ? 0.16 : 0.1)
                    border.color: input.activeFocus ? PcTheme.accent : Qt.rgba(1, 1, 1, 0.12)
                    opacity: bottom.danmakuOn ? 1 : 0.55
                    TextField {
                        id: input
                        objectName: "danmakuInput"
                        anchors.left: parent.left
                        anchors.right: send.left
                        anchors.verticalCenter: parent.verticalCenter
                        leftPadding: 14
                        rightPadding: 4
                        background: Item {}
                        color: "#FFFFFF"
                        font.pixelSize: 13
                        placeholderText: bottom.danmakuOn ? bottom.texts.danmakuHint : bottom.texts.danmakuClosed
                        placeholderTextColor: Qt.rgba(1, 1, 1, 0.45)
                        enabled: bottom.danmakuOn && !(bottom.playerState && bottom.playerState.sendingDanmaku)
                        text: bottom.playerState ? bottom.playerState.danmakuInput : ""
                        onTextEdited: bottom.playerState.danmakuInput = text
                        onAccepted: bottom.playerState.startSendDanmaku(text)
                    }
                    AdvIconButton {
                        id: send
                        objectName: "danmakuSend"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: 32
                        height: 32
                        icon: "send"
                        iconSize: 18
                        tooltip: bottom.texts.send
                        enabled: bottom.danmakuOn
                        onClicked: bottom.playerState.startSendDanmaku(input.text)
                    }
                }
                AdvIconButton {
                    objectName: "danmakuSettings"
                    icon: "tune"
                    tooltip: bottom.texts.danmakuSettings
                    onClicked: bottom.playerState.startOpenPanel("danmaku")
                }
                AdvIconButton {
                    objectName: "fullScreenButton"
                    icon: bottom.playerState && bottom.playerState.fullScreen ? "fullscreen_exit" : "fullscreen"
                    tooltip: bottom.texts.fullScreen
                    onClicked: bottom.playerState.startToggleFullScreen()
                }
            }
        }
    }
}
