import QtQuick
import QtQuick.Window
import Yarlo

// The player screen for one title: the top bar, the picture with its bars and overlays, and
// the details column; on black. Its state does the work (AdvancedPlayerWindowState); `leave`
// says the viewer closed it.
FocusScope {
    id: root
    objectName: "advancedPlayerWindow"
    property playerArgs args
    readonly property alias playerState: playerState
    signal leave()

    focus: true

    AdvancedPlayerWindowState {
        id: playerState
        objectName: "playerState"
        args: root.args
        window: root.Window.window
        videoController: surface
        onLeave: root.leave()
        onKeyboardFocusRequested: keys.forceActiveFocus()
    }

    Rectangle {
        anchors.fill: parent
        color: "#000000"
    }

    // Takes the keys and any click that no control takes.
    Item {
        id: keys
        objectName: "playerKeys"
        anchors.fill: parent
        focus: true
        MouseArea {
            anchors.fill: parent
            onPressed: function(mouse) {
                keys.forceActiveFocus()
                mouse.accepted = false
            }
        }
    }

    AdvPlayerTop {
        id: top
        anchors.left: parent.left
        anchors.right: parent.right
        title: playerState.displayTitle
        onBack: playerState.startClose()
        onCloseClicked: playerState.startClose()
    }

    Item {
        id: stage
        anchors.top: top.bottom
        anchors.left: parent.left
        anchors.right: detailsColumn.left
        anchors.bottom: parent.bottom
        anchors.leftMargin: 16
        anchors.bottomMargin: 16
        anchors.rightMargin: 16

        // The picture with its overlays, in rounded corners.
        Rectangle {
            id: viewport
            objectName: "playerViewport"
            anchors.fill: parent
            radius: 14
            color: "#000000"
            clip: true

            VideoSurface {
                id: surface
                objectName: "playerSurface"
                anchors.fill: parent
                player: playerState.player
                fit: playerState.fit
            }
            MouseArea {
                anchors.fill: parent
                onDoubleClicked: playerState.togglePlay()
                onPressed: function(mouse) {
                    keys.forceActiveFocus()
                    mouse.accepted = true
                }
            }
            AdvPlayerBottom {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                visible: playerState.controlsVisible && !playerState.locked
                playerState: playerState
            }
            AdvStatusOverlays {
                anchors.fill: parent
                playerState: playerState
            }
        }
    }

    AdvVideoDetails {
        id: detailsColumn
        anchors.top: top.bottom
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: 360
        playerState: playerState
    }

    AdvHint {
        anchors.horizontalCenter: parent.horizontalCenter
        y: playerState.fullScreen ? 92 : 72
        text: playerState.hintText
    }
}
