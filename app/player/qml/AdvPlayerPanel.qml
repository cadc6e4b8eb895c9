import QtQuick
import QtQuick.Controls.Basic
import Yarlo

// The side panel over the whole window: the area around it dimmed (a tap there closes it), the
// panel at the right edge with its title, a close button, a divider and the body of the panel
// that is open. It slides in from the right.
Item {
    id: frame
    objectName: "playerPanel"
    property var playerState: null
    readonly property string panel: playerState ? playerState.panel : ""

    readonly property QtObject texts: QtObject {
        readonly property string close: "关闭"
        readonly property string episodesSuffix: " 集"
    }

    MouseArea {
        objectName: "panelSurround"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: function(wheel) { wheel.accepted = true }
        onClicked: frame.playerState.startClosePanel()
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.42)
        }
    }

    Rectangle {
        id: sheet
        objectName: "panelSheet"
        width: 375
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 14
        anchors.bottomMargin: 14
        x: frame.width - width - 14
        radius: 18
        color: Qt.rgba(0.075, 0.075, 0.085, 0.97)
        border.color: Qt.rgba(1, 1, 1, 0.08)
        // Taps inside stay inside.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: function(wheel) { wheel.accepted = false }
        }
        NumberAnimation on x {
            from: frame.width
            to: frame.width - sheet.width - 14
            duration: 220
            easing.type: Easing.OutCubic
        }

        Item {
            id: header
            width: parent.width
            height: 58
            Text {
                textFormat: Text.PlainText
                objectName: "panelTitle"
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.right: closeButton.left
                anchors.verticalCenter: parent.verticalCenter
                text: frame.playerState ? frame.playerState.panelTitle : ""
                color: "#FFFFFF"
                font.pixelSize: 17
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
            ImmWindowButton {
                id: closeButton
                objectName: "panelClose"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                icon: "close"
                tooltip: frame.texts.close
                onClicked: frame.playerState.startClosePanel()
            }
        }
        Rectangle {
            anchors.top: header.bottom
            width: parent.width
            height: 1
            color: Qt.rgba(1, 1, 1, 0.08)
        }
        Flickable {
            id: scroller
            anchors.top: header.bottom
            anchors.topMargin: 17
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 16
            contentHeight: body.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            Loader {
                id: body
                objectName: "panelBody"
                width: scroller.width
                sourceComponent: {
                    switch (frame.panel) {
                    case "source": return sourceBody
                    case "episode": return episodeBody
                    case "speed": return speedBody
                    case "ratio": return ratioBody
                    case "skip": return skipBody
                    case "sleep": return sleepBody
                    case "danmaku": return danmakuBody
                    default: return null
                    }
                }
            }
        }
    }

    Component {
        id: sourceBody
        Column {
            Repeater {
                model: frame.playerState.groups
                Column {
                    required property int index
                    required property var modelData
                    width: parent ? parent.width : 0
                    Rectangle {
                        visible: index > 0
                        width: parent.width
                        height: 1
                        color: Qt.rgba(1, 1, 1, 0.06)
                    }
                    AdvOption {
                        objectName: "sourceRow" + index
                        label: modelData.name
                        note: modelData.episodeCount + frame.texts.episodesSuffix
                        selected: index === frame.playerState.fromIndex
                        onChosen: frame.playerState.startSwitchSource(index)
                    }
                }
            }
        }
    }
    Component {
        id: episodeBody
        Flow {
            spacing: 8
            Repeater {
                model: frame.playerState.episodeTiles
                AdvEpisodeChip {
                    required property int index
                    required property var modelData
                    objectName: "panelEpisode" + index
                    width: 104
                    text: modelData.name
                    selected: index === frame.playerState.urlIndex
                    onClicked: frame.playerState.startSwitchEpisode(index)
                }
            }
        }
    }
    Component {
        id: speedBody
        AdvOptions {
            model: frame.playerState.speedOptions
            onChosen: function(index) { frame.playerState.startChooseSpeed(index) }
        }
    }
    Component {
        id: ratioBody
        AdvOptions {
            model: frame.playerState.fitOptions
            onChosen: function(index) { frame.playerState.startChooseFit(index) }
        }
    }
    Component {
        id: skipBody
        AdvSkipPanel { playerState: frame.playerState }
    }
    Component {
        id: sleepBody
        AdvSleepPanel { playerState: frame.playerState }
    }

    // --- danmaku ---
    Component {
        id: danmakuBody
        AdvDanmakuPanel { playerState: frame.playerState }
    }
}
