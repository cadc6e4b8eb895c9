import QtQuick
import Yarlo

// The watch-together dialog over the player, modal: a black barrier at 72 % under it takes
// every click (a tap on it, or Escape, cancels) and the dialog stands centred. The dialog is
// made when it opens and goes when it closes, with its inputs.
FocusScope {
    id: host
    property bool open: false
    property var room: ({})
    property string suggestedCode: ""
    // The viewer's answer: an AdvWatchRequest, or undefined when cancelled.
    signal finished(var request)

    visible: open
    enabled: open
    focus: open
    Keys.onEscapePressed: host.finished(undefined)
    onOpenChanged: if (open) forceActiveFocus()

    Rectangle {
        objectName: "watchBarrier"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.72)
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: function(wheel) { wheel.accepted = true }
            onClicked: host.finished(undefined)
        }
    }
    Loader {
        anchors.centerIn: parent
        active: host.open
        sourceComponent: AdvWatchDialog {
            room: host.room
            suggestedCode: host.suggestedCode
            onFinished: function(request) { host.finished(request) }
        }
    }
}
