import QtQuick
import QtQuick.Controls.Basic
import Yarlo

// "一起看": outside a room, create one with the current title (an optional password) or join
// one by its code; in a room, its code and the viewer's part, and leaving. Closes with an
// AdvWatchRequest, or with nothing when cancelled. The inputs are the dialog state's, made and
// released with the dialog.
ImmDialogFrame {
    id: dialog
    objectName: "watchDialog"
    property var room: ({})
    property string suggestedCode: ""
    signal finished(var request)

    readonly property QtObject texts: QtObject {
        readonly property string title: "一起看"
        readonly property string password: "房间密码"
        readonly property string passwordHint: "创建时可留空；加入时按房间要求填写"
        readonly property string create: "使用当前影片创建房间"
        readonly property string code: "8 位房间码"
        readonly property string cancel: "取消"
        readonly property string join: "加入房间"
        readonly property string leave: "退出房间"
        readonly property string codePrefix: "房间码："
        readonly property string hostNote: "你是房主，当前播放进度会同步给房间成员。"
        readonly property string memberNote: "已跟随房主同步剧集、进度和播放状态。"
    }

    readonly property bool inRoom: view.inRoom

    frameWidth: 430
    title: texts.title
    showClose: false

    // The code may arrive just after the dialog was made (both come with one redraw).
    onSuggestedCodeChanged: form.open(suggestedCode)
    AdvWatchDialogState {
        id: form
        objectName: "watchDialogState"
        Component.onCompleted: open(dialog.suggestedCode)
    }
    AdvWatchRoomView {
        id: view
        room: dialog.room || ({})
    }

    // A labelled input: the label above, the hint inside while it is empty.
    component Field: Column {
        id: field
        property alias input: input
        property string label: ""
        property string hint: ""
        signal edited(string text)
        width: parent ? parent.width : 0
        spacing: 7
        Text {
            textFormat: Text.PlainText
            text: field.label
            color: PcTheme.onSurfaceMuted
            font.pixelSize: 13
        }
        TextField {
            id: input
            objectName: field.objectName + "Input"
            width: parent.width
            height: 42
            leftPadding: 14
            rightPadding: 14
            color: PcTheme.onSurface
            font.pixelSize: 14
            placeholderText: field.hint
            placeholderTextColor: PcTheme.onSurfaceFaint
            selectionColor: Qt.rgba(0.94, 0.29, 0.21, 0.45)
            selectedTextColor: "#FFFFFF"
            background: Rectangle {
                radius: 10
                color: input.activeFocus ? Qt.rgba(1, 1, 1, 0.085) : Qt.rgba(1, 1, 1, 0.05)
                border.color: input.activeFocus ? PcTheme.accent : Qt.rgba(1, 1, 1, 0.1)
            }
            onTextEdited: field.edited(text)
        }
    }

    Column {
        width: parent.width
        spacing: 0

        // Outside a room.
        Column {
            objectName: "watchDialogChoose"
            visible: !dialog.inRoom
            width: parent.width
            spacing: 16

            Field {
                objectName: "watchPassword"
                label: dialog.texts.password
                hint: dialog.texts.passwordHint
                input.echoMode: TextInput.Password
                input.passwordCharacter: "•"
                input.inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                input.text: form.password
                onEdited: function(text) { form.password = text }
            }
            ImmDialogButton {
                objectName: "watchCreate"
                width: parent.width
                height: 42
                outlined: true
                icon: "add"
                text: dialog.texts.create
                onClicked: dialog.finished(form.createRequest())
            }
            Rectangle {
                width: parent.width
                height: 1
                color: Qt.rgba(1, 1, 1, 0.08)
            }
            Field {
                objectName: "watchCode"
                label: dialog.texts.code
                input.maximumLength: 8
                input.inputMethodHints: Qt.ImhNoAutoUppercase
                input.text: form.roomCode
                onEdited: function(text) { form.roomCode = text }
            }
        }

        // In a room.
        Column {
            objectName: "watchDialogRoom"
            visible: dialog.inRoom
            width: parent.width
            spacing: 10
            Row {
                width: parent.width
                spacing: 2
                Text {
                    textFormat: Text.PlainText
                    anchors.baseline: code.baseline
                    text: dialog.texts.codePrefix
                    color: PcTheme.onSurfaceMuted
                    font.pixelSize: 15
                }
                Text {
                    id: code
                    objectName: "watchDialogCode"
                    text: view.code
                    color: PcTheme.onSurface
                    font.pixelSize: 28
                    font.bold: true
                    textFormat: Text.PlainText
                }
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: view.owner ? dialog.texts.hostNote : dialog.texts.memberNote
                color: PcTheme.onSurfaceMuted
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
        }

        Item { width: 1; height: 24 }
        Row {
            anchors.right: parent.right
            spacing: 10
            ImmDialogButton {
                objectName: "watchCancel"
                flat: true
                text: dialog.texts.cancel
                onClicked: dialog.finished(undefined)
            }
            ImmDialogButton {
                objectName: "watchJoin"
                visible: !dialog.inRoom
                highlighted: true
                icon: "login"
                text: dialog.texts.join
                onClicked: dialog.finished(form.joinRequest())
            }
            ImmDialogButton {
                objectName: "watchLeave"
                visible: dialog.inRoom
                highlighted: true
                icon: "logout"
                text: dialog.texts.leave
                onClicked: dialog.finished(form.leaveRequest())
            }
        }
    }
}
