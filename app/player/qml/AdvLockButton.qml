import QtQuick
import Yarlo

// The lock of the controls: a round, translucent button at the left of the picture. Locked it
// shows an open padlock (a tap unlocks), unlocked a closed one (a tap locks).
Rectangle {
    id: button
    property bool locked: false
    signal clicked()

    readonly property QtObject texts: QtObject {
        readonly property string unlock: "解锁控制"
        readonly property string lock: "锁定控制"
    }
    readonly property bool hovered: mouse.containsMouse

    width: 46
    height: 46
    radius: 23
    color: mouse.pressed ? Qt.rgba(0, 0, 0, 0.72) : hovered ? Qt.rgba(0.1, 0.1, 0.11, 0.7)
                                                            : Qt.rgba(0, 0, 0, 0.45)
    border.color: Qt.rgba(1, 1, 1, hovered ? 0.28 : 0.14)
    Behavior on color { ColorAnimation { duration: 120 } }

    Accessible.role: Accessible.Button
    Accessible.name: locked ? texts.unlock : texts.lock

    ImmIcon {
        anchors.centerIn: parent
        name: button.locked ? "lock_open" : "lock"
        size: 22
        color: "#FFFFFF"
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
    ImmToolTip {
        shown: button.hovered
        beside: true
        text: button.locked ? button.texts.unlock : button.texts.lock
    }
}
