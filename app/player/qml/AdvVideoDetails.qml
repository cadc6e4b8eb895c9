import QtQuick
import QtQuick.Controls.Basic
import Yarlo

// The column beside the picture: the title, the source choice and the episodes of the source.
Rectangle {
    id: details
    objectName: "videoDetails"
    property var playerState: null

    readonly property QtObject texts: QtObject {
        readonly property string source: "播放线路"
        readonly property string episodes: "选集"
    }

    color: "#0E0E10"

    Flickable {
        anchors.fill: parent
        anchors.margins: 18
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: content
            width: parent.width
            spacing: 14

            Text {
                objectName: "detailsTitle"
                width: parent.width
                text: details.playerState ? details.playerState.title : ""
                color: "#FFFFFF"
                font.pixelSize: 20
                font.weight: Font.Bold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                visible: text !== ""
                text: details.playerState ? details.playerState.episodeName : ""
                color: PcTheme.onSurfaceMuted
                font.pixelSize: 14
                elide: Text.ElideRight
            }

            Text {
                text: details.texts.source
                color: PcTheme.onSurfaceFaint
                font.pixelSize: 13
            }
            PlaybackSourceDropdown {
                width: parent.width
                sources: details.playerState ? details.playerState.groups : []
                currentIndex: details.playerState ? details.playerState.fromIndex : 0
                onChanged: function(index) { details.playerState.startSwitchSource(index) }
            }

            Text {
                text: details.texts.episodes
                color: PcTheme.onSurfaceFaint
                font.pixelSize: 13
            }
            Flow {
                objectName: "episodeTiles"
                width: parent.width
                spacing: 8
                Repeater {
                    model: details.playerState ? details.playerState.episodes : []
                    AdvEpisodeChip {
                        required property int index
                        required property var modelData
                        objectName: "episodeTile" + index
                        text: modelData.name
                        selected: details.playerState && index === details.playerState.urlIndex
                        onClicked: details.playerState.startSwitchEpisode(index)
                    }
                }
            }
        }
    }
}
