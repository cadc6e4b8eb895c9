import QtQuick
import QtQuick.Window
import Yarlo

// The player screen for one title, on black. Windowed: the top bar, the picture with its bars
// and overlays, the details column at the right. Full screen: the picture over the whole window
// with its bars over it. Locked: the picture alone and, after any activity, the lock button.
// The state does the work (AdvancedPlayerWindowState); `leave` says the viewer closed it.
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

    readonly property bool fullScreen: playerState.fullScreen
    readonly property bool locked: playerState.locked

    Rectangle {
        anchors.fill: parent
        color: "#000000"
    }

    // The player's keys. Text inputs are not inside it, so a key typed into one never reaches
    // it, and an arrow at an input's edge neither seeks nor changes the volume.
    Item {
        id: keys
        objectName: "playerKeys"
        anchors.fill: parent
        focus: true
        Keys.onPressed: function(event) {
            event.accepted = playerState.handleKey(event.key, event.isAutoRepeat)
        }
    }

    // Moving the pointer is activity; a tap that no control takes gives the keys back to the
    // player.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onPositionChanged: playerState.activity()
        onPressed: function(mouse) {
            keys.forceActiveFocus()
            playerState.activity()
            mouse.accepted = false
        }
    }

    AdvPlayerTop {
        id: top
        objectName: "playerTop"
        visible: !root.fullScreen && !root.locked
        anchors.left: parent.left
        anchors.right: parent.right
        title: playerState.displayTitle
        onBack: playerState.startClose()
        onCloseClicked: playerState.startClose()
        onFitClicked: playerState.startOpenPanel("ratio")
    }

    // Where the picture goes: under the top bar beside the details column in the windowed
    // layout, the whole window in full screen or while locked.
    Item {
        id: stage
        readonly property bool bare: root.fullScreen || root.locked
        x: bare ? 0 : 16
        y: bare ? 0 : top.height
        width: bare ? root.width : root.width - detailsColumn.width - 32
        height: bare ? root.height : root.height - top.height - 16

        ImmRoundedClip {
            id: viewport
            objectName: "playerViewport"
            anchors.fill: parent
            radius: stage.bare ? 0 : 14
            backdrop: "#000000"

            VideoSurface {
                id: surface
                objectName: "playerSurface"
                anchors.fill: parent
                player: playerState.player
                fit: playerState.fit
            }
            // A double tap plays or pauses; not while locked.
            MouseArea {
                objectName: "pictureArea"
                anchors.fill: parent
                hoverEnabled: true
                onPositionChanged: playerState.activity()
                onPressed: function(mouse) {
                    keys.forceActiveFocus()
                    playerState.activity()
                }
                onDoubleClicked: {
                    if (!root.locked)
                        playerState.togglePlay()
                }
            }

            // The danmaku overlay's place: the whole width, with room above and below for the
            // bars. Its width is what the comments' lanes are laid out in.
            Item {
                id: danmakuSlot
                objectName: "danmakuSlot"
                visible: playerState.danmakuEnabled && !root.locked
                anchors.fill: parent
                anchors.topMargin: root.fullScreen ? 82 : 28
                anchors.bottomMargin: root.fullScreen ? 72 : 60
                onWidthChanged: playerState.viewportWidth = width
                Component.onCompleted: playerState.viewportWidth = width

                DanmakuOverlay {
                    objectName: "danmakuOverlay"
                    anchors.fill: parent
                    frames: playerState.danmakuFrames
                    danmakuOpacity: playerState.danmakuOpacity
                    fontScale: playerState.danmakuFontSize / 20
                    displayArea: playerState.danmakuDisplayArea
                    laneCount: playerState.activeDanmakuLaneCount
                }
            }

            // The bars fade in and out.
            Item {
                id: controls
                anchors.fill: parent
                readonly property bool shown: playerState.controlsVisible && !root.locked
                opacity: shown ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

                AdvPlayerTop {
                    objectName: "fullScreenTop"
                    visible: root.fullScreen
                    anchors.left: parent.left
                    anchors.right: parent.right
                    title: playerState.displayTitle
                    onBack: playerState.startToggleFullScreen()
                    onCloseClicked: playerState.startClose()
                    onFitClicked: playerState.startOpenPanel("ratio")
                }
                // Made after the first frame: the picture comes first, and the episode's open
                // waits for that frame.
                Loader {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    asynchronous: true
                    sourceComponent: Component {
                        AdvPlayerBottom { playerState: root.playerState }
                    }
                }
            }

            AdvLockButton {
                objectName: "lockButton"
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                locked: root.locked
                readonly property bool shown: root.locked ? playerState.lockButtonVisible
                                                          : playerState.controlsVisible
                opacity: shown ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 200 } }
                onClicked: playerState.startToggleLock()
            }

            // The watch-together room's badge.
            Item {
                id: roomBadgeSlot
                objectName: "roomBadgeSlot"
                visible: playerState.inRoom && !root.locked
                anchors.right: parent.right
                anchors.rightMargin: 18
                y: root.fullScreen ? 76 : 16
                width: childrenRect.width
                height: childrenRect.height
                AdvWatchBadge {
                    // The room panel covers this corner and heads with the same code; half a
                    // pill showing under its edge would only look broken.
                    visible: playerState.panel !== "watch"
                    room: playerState.watchRoom
                    onTapped: playerState.startOpenWatchTogether()
                }
            }

            AdvStatusOverlays {
                anchors.fill: parent
                playerState: root.playerState
            }
        }
    }

    // The details column, made after the first frame as the bottom bar is.
    Rectangle {
        id: detailsColumn
        visible: !root.fullScreen && !root.locked
        anchors.top: top.bottom
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: 360
        color: "#0D0D0F"
        Loader {
            anchors.fill: parent
            asynchronous: true
            sourceComponent: Component {
                AdvVideoDetails { playerState: root.playerState }
            }
        }
    }

    // The open side panel; the watch-together room has a panel of its own.
    Loader {
        objectName: "panelLoader"
        anchors.fill: parent
        active: playerState.panel !== "" && playerState.panel !== "watch" && !root.locked
        sourceComponent: AdvPlayerPanel { playerState: root.playerState }
    }
    Item {
        id: watchPanelSlot
        objectName: "watchPanelSlot"
        anchors.fill: parent
        visible: playerState.panel === "watch" && !root.locked
        AdvWatchRoomPanel {
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.topMargin: 72
            anchors.bottomMargin: 20
            room: playerState.watchRoom
            messageInput: playerState.watchMessageInput
            sending: playerState.sendingWatchMessage
            onMessageEdited: function(text) { playerState.watchMessageInput = text }
            onSend: playerState.startSendWatchMessage()
            onLeave: playerState.startLeaveWatchRoom()
            onCloseRequested: playerState.startClosePanel()
        }
    }

    // The watch-together dialog, modal over the whole window.
    AdvWatchDialogHost {
        objectName: "watchDialogHost"
        anchors.fill: parent
        open: playerState.watchDialogOpen
        room: playerState.watchRoom
        suggestedCode: playerState.watchDialogCode
        onFinished: function(request) {
            playerState.finishWatchDialog(request)
            keys.forceActiveFocus()
        }
    }

    AdvHint {
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.fullScreen ? 92 : 72
        text: playerState.hintText
    }
}
