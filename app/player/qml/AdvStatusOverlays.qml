import QtQuick
import Yarlo

// What covers the picture while an episode opens or buffers, and after an open failed.
Item {
    id: overlays
    property var playerState: null
    readonly property bool busy: !!playerState
        && (playerState.loading || playerState.switching || playerState.buffering)
    readonly property bool failed: !!playerState && playerState.loadError !== ""

    readonly property QtObject texts: QtObject {
        readonly property string loading: "正在加载视频…"
        readonly property string buffering: "视频缓冲中，请稍候…"
        readonly property string failed: "视频加载失败"
        readonly property string retry: "重新加载"
    }

    // Loading or buffering: the picture dimmed, a spinner and what is going on.
    Rectangle {
        objectName: "playerLoading"
        anchors.fill: parent
        visible: overlays.busy && !overlays.failed
        color: Qt.rgba(0, 0, 0, 0.38)
        Rectangle {
            anchors.centerIn: parent
            width: busyRow.implicitWidth + 40
            height: 56
            radius: 14
            color: Qt.rgba(0.06, 0.06, 0.07, 0.82)
            border.color: Qt.rgba(1, 1, 1, 0.08)
            Row {
                id: busyRow
                anchors.centerIn: parent
                spacing: 12
                ImmSpinner {
                    size: 24
                    anchors.verticalCenter: parent.verticalCenter
                    running: parent.visible
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "playerLoadingText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: overlays.playerState && overlays.playerState.buffering
                          && !overlays.playerState.switching ? overlays.texts.buffering
                                                             : overlays.texts.loading
                    color: "#FFFFFF"
                    font.pixelSize: 15
                }
            }
        }
    }

    // The open failed: the picture dimmed more, the failure and a way to try again.
    Rectangle {
        objectName: "playerError"
        anchors.fill: parent
        visible: overlays.failed
        color: Qt.rgba(0, 0, 0, 0.72)
        // The error panel takes the clicks that would otherwise reach the picture.
        MouseArea { anchors.fill: parent }
        Rectangle {
            anchors.centerIn: parent
            width: Math.min(460, parent.width - 40)
            height: errorColumn.implicitHeight + 56
            radius: 18
            color: Qt.rgba(0.08, 0.08, 0.09, 0.94)
            border.color: Qt.rgba(1, 1, 1, 0.08)
            Column {
                id: errorColumn
                anchors.centerIn: parent
                width: parent.width - 56
                spacing: 14
                ImmIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "error_outline"
                    size: 46
                    color: PcTheme.accent
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "playerErrorText"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: overlays.texts.failed
                    color: "#FFFFFF"
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }
                ImmDialogButton {
                    objectName: "playerRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    highlighted: true
                    icon: "refresh"
                    text: overlays.texts.retry
                    onClicked: overlays.playerState.startRetry()
                }
            }
        }
    }
}
