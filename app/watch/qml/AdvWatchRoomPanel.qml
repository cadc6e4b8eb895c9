import QtQuick
import QtQuick.Controls.Basic
import Yarlo

// The room at the side of the player: its code, the people in it, the chat with the newest
// message at the bottom, and the input with send and leave. It shows the room it is given and
// asks the player for everything else.
Rectangle {
    id: panel
    objectName: "watchRoomPanel"
    property var room: ({})
    property string messageInput: ""
    property bool sending: false
    signal messageEdited(string text)
    signal send()
    signal leave()
    signal closeRequested()

    readonly property QtObject texts: QtObject {
        readonly property string titlePrefix: "一起看房间 "
        readonly property string close: "关闭面板"
        readonly property string noMessages: "房间里还没有消息"
        readonly property string colon: "："
        readonly property string inputHint: "发送消息"
        readonly property string send: "发送消息"
        readonly property string leave: "退出房间"
    }

    width: 390
    radius: 18
    color: Qt.rgba(0.075, 0.075, 0.085, 0.97)
    border.color: Qt.rgba(1, 1, 1, 0.08)

    AdvWatchRoomView {
        id: view
        room: panel.room || ({})
    }

    // Clicks and wheels on the card stay on the card.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: function(wheel) { wheel.accepted = true }
    }

    // A round icon button with a tooltip, dimmed while disabled.
    component RoundButton: Rectangle {
        id: button
        property string icon: ""
        property string tooltip: ""
        property bool filled: false
        signal clicked()
        readonly property bool hovered: mouse.containsMouse && enabled
        width: 38
        height: 38
        radius: 19
        opacity: enabled ? 1 : 0.4
        color: filled ? (hovered ? PcTheme.accentHover : PcTheme.accent)
                      : (mouse.pressed ? Qt.rgba(1, 1, 1, 0.18)
                                       : hovered ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(1, 1, 1, 0.05))
        Accessible.role: Accessible.Button
        Accessible.name: tooltip
        ImmIcon {
            anchors.centerIn: parent
            name: button.icon
            size: 19
            color: button.filled ? PcTheme.onAccent : "#FFFFFF"
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: button.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: button.clicked()
        }
        ImmToolTip {
            shown: mouse.containsMouse && button.tooltip !== ""
            text: button.tooltip
        }
    }

    Item {
        id: header
        width: parent.width
        height: 58
        ImmIcon {
            id: chatIcon
            x: 18
            anchors.verticalCenter: parent.verticalCenter
            name: "chat"
            size: 22
            color: PcTheme.accent
        }
        Text {
            objectName: "watchPanelTitle"
            anchors.left: chatIcon.right
            anchors.leftMargin: 10
            anchors.right: closeButton.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: panel.texts.titlePrefix + view.code
            textFormat: Text.PlainText
            color: "#FFFFFF"
            font.pixelSize: 16
            font.bold: true
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        ImmWindowButton {
            id: closeButton
            objectName: "watchPanelClose"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            icon: "close"
            tooltip: panel.texts.close
            onClicked: panel.closeRequested()
        }
    }

    ListView {
        id: members
        objectName: "watchMembers"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        height: 62
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: view.members
        delegate: Column {
            required property var modelData
            width: 76
            spacing: 4
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 38
                height: 38
                radius: 19
                color: Qt.rgba(0.94, 0.29, 0.21, 0.22)
                border.color: Qt.rgba(0.94, 0.29, 0.21, 0.55)
                Text {
                    objectName: "watchMemberInitial"
                    anchors.centerIn: parent
                    text: modelData.initial
                    textFormat: Text.PlainText
                    color: "#FFFFFF"
                    font.pixelSize: 16
                    font.bold: true
                }
            }
            Text {
                objectName: "watchMemberName"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: modelData.name
                textFormat: Text.PlainText
                color: PcTheme.onSurfaceMuted
                font.pixelSize: 11
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
    }

    Rectangle {
        id: divider
        anchors.top: members.bottom
        anchors.topMargin: 8
        width: parent.width
        height: 1
        color: Qt.rgba(1, 1, 1, 0.08)
    }

    Text {
        textFormat: Text.PlainText
        objectName: "watchNoMessages"
        visible: chat.count === 0
        anchors.centerIn: chat
        text: panel.texts.noMessages
        color: PcTheme.onSurfaceFaint
        font.pixelSize: 13
    }
    // Laid out from the bottom up over the newest-first list: the last message stands at the
    // bottom and the view starts there.
    ListView {
        id: chat
        objectName: "watchChat"
        anchors.top: divider.bottom
        anchors.bottom: inputRow.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 14
        clip: true
        spacing: 8
        verticalLayoutDirection: ListView.BottomToTop
        boundsBehavior: Flickable.StopAtBounds
        model: view.messages
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        delegate: Item {
            required property var modelData
            width: chat.width
            height: Math.max(sender.height, content.height)
            Text {
                id: sender
                objectName: "watchMessageSender"
                text: modelData.name + panel.texts.colon
                textFormat: Text.PlainText
                color: PcTheme.accent
                font.pixelSize: 12
                font.bold: true
                width: Math.min(implicitWidth, parent.width * 0.4)
                elide: Text.ElideRight
            }
            Text {
                id: content
                objectName: "watchMessageContent"
                anchors.left: sender.right
                anchors.right: parent.right
                text: modelData.content
                textFormat: Text.PlainText
                color: "#FFFFFF"
                font.pixelSize: 12
                wrapMode: Text.WrapAnywhere
            }
        }
    }

    Item {
        id: inputRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 14
        height: 40
        Rectangle {
            anchors.left: parent.left
            anchors.right: sendButton.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            height: 38
            radius: 19
            color: Qt.rgba(1, 1, 1, input.activeFocus ? 0.12 : 0.07)
            border.color: input.activeFocus ? PcTheme.accent : Qt.rgba(1, 1, 1, 0.1)
            opacity: input.enabled ? 1 : 0.55
            TextField {
                id: input
                objectName: "watchMessageInput"
                anchors.fill: parent
                leftPadding: 14
                rightPadding: 14
                background: Item {}
                color: "#FFFFFF"
                font.pixelSize: 13
                placeholderText: panel.texts.inputHint
                placeholderTextColor: Qt.rgba(1, 1, 1, 0.45)
                maximumLength: 500
                enabled: !panel.sending
                text: panel.messageInput
                onTextEdited: panel.messageEdited(text)
                onAccepted: panel.send()
            }
        }
        RoundButton {
            id: sendButton
            objectName: "watchSend"
            anchors.right: leaveButton.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            icon: "send"
            filled: true
            tooltip: panel.texts.send
            enabled: !panel.sending
            onClicked: panel.send()
        }
        RoundButton {
            id: leaveButton
            objectName: "watchPanelLeave"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            icon: "logout"
            tooltip: panel.texts.leave
            onClicked: panel.leave()
        }
    }
}
