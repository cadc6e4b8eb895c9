import QtQuick
import Yarlo

// The floating message at the bottom of the window: one at a time, dark red for errors.
Rectangle {
    id: bar
    objectName: "messageBar"
    property var shell: null
    readonly property bool shown: shell ? shell.messageShown : false
    readonly property bool error: shell ? shell.messageError : false
    readonly property string text: shell ? shell.messageText : ""

    width: Math.min(label.implicitWidth + 48, (parent ? parent.width : 800) - 120)
    height: Math.max(44, label.implicitHeight + 22)
    radius: 10
    color: error ? "#8A1C14" : "#2A2A30"
    border.color: error ? Qt.rgba(1, 0.55, 0.5, 0.25) : Qt.rgba(1, 1, 1, 0.08)
    visible: opacity > 0
    opacity: shown ? 1 : 0
    transform: Translate { y: bar.shown ? 0 : 14; Behavior on y { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } } }
    Behavior on opacity { NumberAnimation { duration: 220 } }

    // A new message replaces the one on screen: the old text goes, the new one comes in.
    readonly property int serial: shell ? shell.messageSerial : 0
    onSerialChanged: if (shown) swap.restart()
    SequentialAnimation {
        id: swap
        NumberAnimation { target: label; property: "opacity"; to: 0; duration: 70 }
        NumberAnimation { target: label; property: "opacity"; to: 1; duration: 150 }
    }

    Text {
        id: label
        textFormat: Text.PlainText
        objectName: "messageText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, bar.width - 48)
        text: bar.text
        color: "#FFFFFF"
        font.pixelSize: 14
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }
}
