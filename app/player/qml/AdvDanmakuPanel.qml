import QtQuick
import QtQuick.Controls.Basic
import Yarlo

// The danmaku settings: on or off, the four sliders (the picture follows while one moves, the
// value is stored when it is let go), and a larger input for a comment of the viewer's own.
Column {
    id: panel
    objectName: "danmakuPanel"
    property var playerState: null

    readonly property QtObject texts: QtObject {
        readonly property string show: "显示弹幕"
        readonly property string showNote: "关闭后仍可继续播放视频"
        readonly property string opacity: "不透明度"
        readonly property string opacityNote: "调整弹幕文字的透明程度"
        readonly property string fontSize: "字号"
        readonly property string fontSizeNote: "调整所有弹幕的文字大小"
        readonly property string speed: "速度"
        readonly property string speedNote: "调整弹幕从右向左滑动的速度"
        readonly property string area: "显示区域"
        readonly property string areaNote: "限制弹幕占用播放器顶部的范围"
        readonly property string inputHint: "发个友善的弹幕吧…"
        readonly property string send: "发送弹幕"
    }

    readonly property bool enabledFlag: playerState ? playerState.danmakuEnabled : false

    AdvDanmakuPanelState { id: form }
    // The player's values, whenever they change (the panel's own moves come back unchanged).
    readonly property var received: playerState ? [playerState.danmakuOpacity,
                                                   playerState.danmakuFontSize,
                                                   playerState.danmakuSpeed,
                                                   playerState.danmakuDisplayArea] : []
    onReceivedChanged: if (received.length === 4)
                           form.receive(received[0], received[1], received[2], received[3])
    Component.onCompleted: if (received.length === 4)
                               form.receive(received[0], received[1], received[2], received[3])

    function preview() {
        playerState.startPreviewDanmakuSettings(form.opacity, form.fontSize, form.speed,
                                                form.displayArea)
    }
    function save() {
        playerState.startSaveDanmakuSettings(form.opacity, form.fontSize, form.speed,
                                             form.displayArea)
    }

    width: parent ? parent.width : 0
    spacing: 14

    AdvSwitch {
        objectName: "danmakuShow"
        title: panel.texts.show
        subtitle: panel.texts.showNote
        checked: panel.enabledFlag
        onToggled: function(checked) { panel.playerState.startSetDanmakuEnabled(checked) }
    }

    Rectangle {
        width: parent.width
        height: 1
        color: Qt.rgba(1, 1, 1, 0.06)
    }

    component SettingSlider: Column {
        id: setting
        property int kind: 0
        property string title: ""
        property string note: ""
        property real value: 0
        property string valueText: ""

        width: panel.width
        spacing: 4
        Item {
            width: parent.width
            height: heading.implicitHeight
            Column {
                id: heading
                anchors.left: parent.left
                anchors.right: valueLabel.left
                anchors.rightMargin: 10
                spacing: 3
                Text {
                    textFormat: Text.PlainText
                    text: setting.title
                    color: PcTheme.onSurface
                    font.pixelSize: 15
                    font.weight: Font.Bold
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: setting.note
                    color: PcTheme.onSurfaceFaint
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
            }
            Text {
                textFormat: Text.PlainText
                id: valueLabel
                objectName: setting.objectName + "Value"
                anchors.right: parent.right
                anchors.top: parent.top
                text: setting.valueText
                color: PcTheme.accent
                font.pixelSize: 14
                font.weight: Font.Bold
            }
        }
        AdvValueSlider {
            objectName: setting.objectName + "Slider"
            width: parent.width
            from: form.from(setting.kind)
            to: form.to(setting.kind)
            stepSize: form.stepSize(setting.kind)
            snapMode: Slider.SnapAlways
            value: setting.value
            onMoved: {
                form.slide(setting.kind, value)
                panel.preview()
            }
            onPressedChanged: if (!pressed) panel.save()
        }
    }

    SettingSlider {
        objectName: "danmakuOpacity"
        kind: AdvDanmakuPanelState.Opacity
        title: panel.texts.opacity
        note: panel.texts.opacityNote
        value: form.opacity
        valueText: form.opacityText
    }
    SettingSlider {
        objectName: "danmakuFontSize"
        kind: AdvDanmakuPanelState.FontSize
        title: panel.texts.fontSize
        note: panel.texts.fontSizeNote
        value: form.fontSize
        valueText: form.fontSizeText
    }
    SettingSlider {
        objectName: "danmakuSpeed"
        kind: AdvDanmakuPanelState.Speed
        title: panel.texts.speed
        note: panel.texts.speedNote
        value: form.speed
        valueText: form.speedText
    }
    SettingSlider {
        objectName: "danmakuArea"
        kind: AdvDanmakuPanelState.DisplayArea
        title: panel.texts.area
        note: panel.texts.areaNote
        value: form.displayArea
        valueText: form.displayAreaText
    }

    Rectangle {
        width: parent.width
        height: 1
        color: Qt.rgba(1, 1, 1, 0.06)
    }

    Rectangle {
        width: parent.width
        height: 76
        radius: 12
        color: Qt.rgba(1, 1, 1, input.activeFocus ? 0.09 : 0.06)
        border.color: input.activeFocus ? PcTheme.accent : Qt.rgba(1, 1, 1, 0.12)
        opacity: panel.enabledFlag ? 1 : 0.5
        TextArea {
            id: input
            objectName: "danmakuPanelInput"
            anchors.fill: parent
            anchors.margins: 2
            enabled: panel.enabledFlag
            wrapMode: TextEdit.Wrap
            background: Item {}
            color: PcTheme.onSurface
            font.pixelSize: 14
            placeholderText: panel.texts.inputHint
            placeholderTextColor: PcTheme.onSurfaceFaint
            text: form.input
            onTextChanged: form.input = text
            // Enter sends, as the bottom bar's input does; Shift+Enter starts a new line.
            Keys.onReturnPressed: function(event) {
                if (event.modifiers & Qt.ShiftModifier) {
                    event.accepted = false
                    return
                }
                sendButton.clicked()
            }
        }
    }

    ImmDialogButton {
        id: sendButton
        objectName: "danmakuPanelSend"
        width: parent.width
        height: 42
        highlighted: true
        icon: "send"
        text: panel.texts.send
        enabled: panel.enabledFlag
        onClicked: panel.playerState.startSendDanmaku(form.takeInput())
    }
}
