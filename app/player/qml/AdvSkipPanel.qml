import QtQuick
import QtQuick.Controls.Basic
import Yarlo

// The intro and outro lengths of this title. The panel works on its own copy of the values,
// taken when it opens; "保存设置" stores them.
Column {
    id: panel
    objectName: "skipPanel"
    property var playerState: null

    readonly property QtObject texts: QtObject {
        readonly property string note: "设置将保存到当前影片，后续集数自动生效。"
        readonly property string intro: "片头"
        readonly property string introNote: "播放新一集时自动跳过"
        readonly property string outro: "片尾"
        readonly property string outroNote: "剩余时长达到设定值时切到下一集"
        readonly property string seconds: "秒"
        readonly property string secondsSuffix: " 秒"
        readonly property string low: "0秒"
        readonly property string high: "最高5分钟"
        readonly property string autoSkip: "自动跳过"
        readonly property string autoSkipNote: "关闭后保留数值，但不会自动执行"
        readonly property string save: "保存设置"
    }

    AdvSkipPanelState { id: form }
    Component.onCompleted: form.begin(playerState.introSeconds, playerState.outroSeconds,
                                      playerState.autoSkip)

    width: parent ? parent.width : 0
    spacing: 18

    Text {
        textFormat: Text.PlainText
        width: parent.width
        text: panel.texts.note
        color: PcTheme.onSurfaceFaint
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }

    component LengthControl: Column {
        id: control
        property string title: ""
        property string note: ""
        property int value: 0
        property string text: ""
        signal typed(string text)
        signal committed()
        signal slid(real value)

        width: panel.width
        spacing: 8
        Item {
            width: parent.width
            height: 44
            Column {
                anchors.left: parent.left
                anchors.right: field.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                Text {
                    textFormat: Text.PlainText
                    text: control.title
                    color: PcTheme.onSurface
                    font.pixelSize: 15
                    font.weight: Font.Bold
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: control.note
                    color: PcTheme.onSurfaceFaint
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
            }
            Row {
                id: field
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                TextField {
                    objectName: control.objectName + "Input"
                    width: 86
                    height: 34
                    horizontalAlignment: TextInput.AlignHCenter
                    text: control.text
                    color: PcTheme.onSurface
                    font.pixelSize: 15
                    inputMethodHints: Qt.ImhDigitsOnly
                    selectByMouse: true
                    background: Rectangle {
                        radius: 8
                        color: Qt.rgba(1, 1, 1, 0.06)
                        border.color: parent.activeFocus ? PcTheme.accent : Qt.rgba(1, 1, 1, 0.12)
                    }
                    onTextEdited: control.typed(text)
                    onAccepted: control.committed()
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: panel.texts.seconds
                    color: PcTheme.onSurfaceMuted
                    font.pixelSize: 13
                }
            }
        }
        Row {
            width: parent.width
            spacing: 10
            AdvValueSlider {
                objectName: control.objectName + "Slider"
                width: parent.width - valueLabel.width - parent.spacing
                from: 0
                to: 300
                stepSize: 5
                value: control.value
                onMoved: control.slid(value)
            }
            Text {
                textFormat: Text.PlainText
                id: valueLabel
                width: 56
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignRight
                text: control.value + panel.texts.secondsSuffix
                color: PcTheme.onSurface
                font.pixelSize: 13
            }
        }
        Item {
            width: parent.width - valueLabel.width - 10
            height: 14
            Text {
                textFormat: Text.PlainText
                text: panel.texts.low
                color: PcTheme.onSurfaceFaint
                font.pixelSize: 11
            }
            Text {
                textFormat: Text.PlainText
                anchors.right: parent.right
                text: panel.texts.high
                color: PcTheme.onSurfaceFaint
                font.pixelSize: 11
            }
        }
    }

    LengthControl {
        objectName: "skipIntro"
        title: panel.texts.intro
        note: panel.texts.introNote
        value: form.intro
        text: form.introText
        onTyped: function(text) { form.introText = text }
        onCommitted: form.commitText()
        onSlid: function(value) { form.slideIntro(value) }
    }
    LengthControl {
        objectName: "skipOutro"
        title: panel.texts.outro
        note: panel.texts.outroNote
        value: form.outro
        text: form.outroText
        onTyped: function(text) { form.outroText = text }
        onCommitted: form.commitText()
        onSlid: function(value) { form.slideOutro(value) }
    }
    AdvSwitch {
        objectName: "skipEnabled"
        title: panel.texts.autoSkip
        subtitle: panel.texts.autoSkipNote
        checked: form.enabled
        onToggled: function(checked) { form.enabled = checked }
    }
    ImmDialogButton {
        objectName: "skipSave"
        width: parent.width
        height: 42
        highlighted: true
        icon: "save"
        text: panel.texts.save
        onClicked: {
            form.commitText()
            panel.playerState.startSaveSkip(form.intro, form.outro, form.enabled)
        }
    }
}
