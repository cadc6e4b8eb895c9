import QtQuick
import QtQuick.Controls.Basic
import Yarlo

// The account centre when logged in (who, and log out); otherwise the log-in or register form.
// Which view shows follows the state's user. The form's state lives as long as the dialog, so
// reopening starts in the log-in mode with empty inputs. Closes without a result.
ImmDialogFrame {
    id: dialog
    property var args: ({})
    property var pcState: null
    signal finished(var result)

    readonly property bool loggedIn: form.loggedIn

    frameWidth: 400
    title: form.title
    // A request already running goes on; its result still reaches the state.
    onCloseClicked: form.close()

    ImmAccountDialogState {
        id: form
        objectName: "accountForm"
        state: dialog.pcState
        // Answered from the event loop: the dialog goes away with its layer, and the state
        // that asked to close must not go with it in the middle of its own call.
        onClosed: Qt.callLater(function() { dialog.finished(undefined) })
    }

    // One input with a symbol at its left and a label that sits in the field while it is
    // empty and moves above the text once it has focus or content.
    component LabeledField: Rectangle {
        id: box
        property alias field: input
        property alias text: input.text
        property string label: ""
        property string icon: ""
        property bool secret: false
        readonly property bool raised: input.activeFocus || input.text !== ""
        signal edited(string text)
        signal accepted()

        width: parent ? parent.width : 0
        height: 54
        radius: 12
        color: input.activeFocus ? Qt.rgba(1, 1, 1, 0.085) : Qt.rgba(1, 1, 1, 0.05)
        border.color: input.activeFocus ? Qt.rgba(0.94, 0.29, 0.21, 0.85) : Qt.rgba(1, 1, 1, 0.1)
        Behavior on color { ColorAnimation { duration: 140 } }
        Behavior on border.color { ColorAnimation { duration: 140 } }

        ImmIcon {
            id: symbol
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            name: box.icon
            size: 20
            color: input.activeFocus ? PcTheme.accent : PcTheme.onSurfaceFaint
        }
        Text {
            id: caption
            textFormat: Text.PlainText
            x: symbol.x + symbol.width + 12
            y: box.raised ? 8 : (box.height - height) / 2
            text: box.label
            color: input.activeFocus ? PcTheme.accent : PcTheme.onSurfaceFaint
            font.pixelSize: box.raised ? 11 : 14
            Behavior on y { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
            Behavior on font.pixelSize { NumberAnimation { duration: 120 } }
        }
        TextField {
            id: input
            objectName: box.objectName + "Input"
            x: caption.x
            y: 22
            width: box.width - x - 14
            height: 26
            // The typed text starts where the label does.
            padding: 0
            leftPadding: 0
            rightPadding: 0
            topPadding: 0
            bottomPadding: 0
            background: Item {}
            color: PcTheme.onSurface
            selectionColor: Qt.rgba(0.94, 0.29, 0.21, 0.45)
            selectedTextColor: "#FFFFFF"
            font.pixelSize: 15
            echoMode: box.secret ? TextInput.Password : TextInput.Normal
            passwordCharacter: "•"
            passwordMaskDelay: 0
            inputMethodHints: box.secret ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                                         : Qt.ImhNoAutoUppercase
            onTextEdited: box.edited(text)
            onAccepted: box.accepted()
        }
        MouseArea {
            // A click anywhere on the box puts the caret in its input.
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            cursorShape: Qt.IBeamCursor
            onPressed: function(mouse) {
                input.forceActiveFocus()
                mouse.accepted = false
            }
        }
    }

    // Logged in.
    Column {
        id: centre
        objectName: "accountCentre"
        visible: dialog.loggedIn
        width: parent.width
        spacing: 0

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 76
            height: 76
            radius: 38
            gradient: Gradient {
                GradientStop { position: 0; color: "#FF6A4F" }
                GradientStop { position: 1; color: "#B8281A" }
            }
            border.color: Qt.rgba(1, 1, 1, 0.16)
            ImmIcon {
                anchors.centerIn: parent
                name: "person"
                size: 42
                color: "#FFFFFF"
            }
        }
        Item { width: 1; height: 16 }
        Text {
            textFormat: Text.PlainText
            objectName: "accountDisplayName"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: dialog.pcState ? dialog.pcState.displayName : ""
            color: PcTheme.onSurface
            font.pixelSize: 22
            font.weight: Font.Black
            elide: Text.ElideRight
        }
        Item { width: 1; height: 8 }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "收藏、历史与一起看状态已连接"
            color: PcTheme.onSurfaceFaint
            font.pixelSize: 13
            wrapMode: Text.WordWrap
        }
        Item { width: 1; height: 26 }
        ImmDialogButton {
            objectName: "accountLogout"
            width: parent.width
            height: 42
            outlined: true
            icon: "logout"
            text: "退出登录"
            onClicked: form.startLogout()
        }
        Text {
            textFormat: Text.PlainText
            objectName: "accountLogoutError"
            visible: text !== ""
            width: parent.width
            topPadding: 10
            text: dialog.loggedIn ? form.errorText : ""
            color: PcTheme.error
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }

    // Logged out.
    Column {
        objectName: "accountLoginView"
        visible: !dialog.loggedIn
        // Hidden under the account centre its inputs take neither focus nor keys.
        enabled: !dialog.loggedIn
        width: parent.width
        spacing: 0

        LabeledField {
            id: accountField
            objectName: "accountUser"
            label: "账号"
            icon: "person"
            text: form.account
            onEdited: function(text) { form.account = text }
            onAccepted: passwordField.field.forceActiveFocus()
        }
        Item { width: 1; height: 12 }
        LabeledField {
            id: passwordField
            objectName: "accountPassword"
            label: "密码"
            icon: "lock"
            secret: true
            text: form.password
            onEdited: function(text) { form.password = text }
            // Not held back while a request runs: a second one goes out beside it.
            onAccepted: form.startSubmit()
        }
        Text {
            textFormat: Text.PlainText
            objectName: "accountError"
            visible: form.errorText !== ""
            width: parent.width
            topPadding: 10
            text: form.errorText
            color: PcTheme.error
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 20 }
        ImmDialogButton {
            objectName: "accountSubmit"
            width: parent.width
            height: 44
            highlighted: true
            enabled: !form.busy
            text: form.submitText
            onClicked: form.startSubmit()
        }
        Item { width: 1; height: 8 }
        ImmDialogButton {
            objectName: "accountSwitchMode"
            anchors.horizontalCenter: parent.horizontalCenter
            flat: true
            enabled: !form.busy
            text: form.switchModeText
            onClicked: form.toggleRegisterMode()
        }
    }

    // The keys go to the view that shows: the account input of the form, or the dialog itself
    // in the account centre (where Escape still closes it). Decided again whenever the user
    // changes, since the state arrives after the dialog is made.
    // A timer of the dialog's own rather than a call queued on the engine: a log-in closes the
    // dialog as it changes the user, and nothing may run on a dialog that has gone.
    Timer {
        id: focusPlacement
        interval: 0
        onTriggered: {
            if (dialog.loggedIn)
                dialog.forceActiveFocus()
            else
                accountField.field.forceActiveFocus()
        }
    }
    onLoggedInChanged: focusPlacement.restart()
    Component.onCompleted: focusPlacement.restart()
}
