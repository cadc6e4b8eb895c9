import QtQuick
import Yarlo

// The sleep timer: pause after a number of minutes, or when this episode ends.
Column {
    id: panel
    objectName: "sleepPanel"
    property var playerState: null

    readonly property QtObject texts: QtObject {
        readonly property string heading: "定时暂停"
        readonly property string minutesSuffix: " 分钟"
        readonly property string startSuffix: " 分钟后暂停"
        readonly property string atEnd: "播完本集后暂停"
        readonly property string atEndNote: "当前集结束后暂停，不自动播放下一集"
        readonly property string off: "关闭睡眠模式"
    }

    AdvSleepPanelState {
        id: form
        // The status line counts down while a countdown runs.
        counting: panel.playerState ? panel.playerState.sleepActive && !panel.playerState.sleepAtEnd : false
    }
    Component.onCompleted: form.begin(playerState.sleepMinutes)

    readonly property bool countdown: playerState ? (form.tick, playerState.sleepCountdownRunning()) : false
    readonly property bool anything: countdown || (playerState && playerState.sleepAtEnd)

    width: parent ? parent.width : 0
    spacing: 16

    Rectangle {
        width: parent.width
        height: 52
        radius: 12
        color: Qt.rgba(0.94, 0.29, 0.21, 0.16)
        border.color: Qt.rgba(0.94, 0.29, 0.21, 0.35)
        Text {
            textFormat: Text.PlainText
            objectName: "sleepStatus"
            anchors.centerIn: parent
            // Read again on every tick of the panel's clock.
            text: panel.playerState ? (form.tick, panel.playerState.sleepAtEnd,
                                       panel.playerState.sleepActive,
                                       panel.playerState.currentSleepStatus()) : ""
            color: "#FFFFFF"
            font.pixelSize: 15
            font.weight: Font.Bold
        }
    }
    Text {
        textFormat: Text.PlainText
        text: panel.texts.heading
        color: PcTheme.onSurface
        font.pixelSize: 15
        font.weight: Font.Bold
    }
    Row {
        width: parent.width
        spacing: 10
        AdvValueSlider {
            objectName: "sleepSlider"
            width: parent.width - minutesLabel.width - parent.spacing
            from: 5
            to: 120
            stepSize: 5
            value: form.minutes
            onMoved: form.slide(value)
        }
        Text {
            textFormat: Text.PlainText
            id: minutesLabel
            width: 64
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: form.minutes + panel.texts.minutesSuffix
            color: PcTheme.onSurface
            font.pixelSize: 13
        }
    }
    ImmDialogButton {
        objectName: "sleepStart"
        width: parent.width
        height: 42
        highlighted: true
        icon: "dark_mode"
        text: form.minutes + panel.texts.startSuffix
        onClicked: panel.playerState.startStartSleep(form.minutes)
    }
    Rectangle {
        width: parent.width
        height: 1
        color: Qt.rgba(1, 1, 1, 0.08)
    }
    AdvSwitch {
        objectName: "sleepAtEnd"
        title: panel.texts.atEnd
        subtitle: panel.texts.atEndNote
        checked: panel.playerState ? panel.playerState.sleepAtEnd : false
        onToggled: function(checked) { panel.playerState.startSetSleepAtEnd(checked) }
    }
    ImmDialogButton {
        objectName: "sleepOff"
        visible: panel.anything
        anchors.horizontalCenter: parent.horizontalCenter
        flat: true
        icon: "close"
        text: panel.texts.off
        onClicked: panel.playerState.startDisableSleep()
    }
}
