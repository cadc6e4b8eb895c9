import QtQuick
import Yarlo

// A shelf of the member centre: its title, then a row of poster cards, or a box with the
// shelf's empty text.
Column {
    id: shelf
    property string title: ""
    property string emptyText: ""
    property var vods: []
    property var lovedIds: []
    // How far the row runs on past the shelf's right edge (to the page's edge); the last card
    // still stops at the shelf's edge.
    property real overhang: 0
    signal playVod(var vod)
    signal toggleLove(var vod)

    readonly property real cardWidth: 160
    spacing: 16


    ImmSectionHeading {
        objectName: "shelfTitle"
        text: shelf.title
    }

    ListView {
        id: list
        objectName: "shelfList"
        visible: shelf.vods.length > 0
        width: parent.width + shelf.overhang
        rightMargin: shelf.overhang
        height: visible ? shelf.cardWidth / 0.66 + 8 : 0
        orientation: ListView.Horizontal
        spacing: 18
        clip: true
        boundsBehavior: Flickable.DragAndOvershootBounds
        model: shelf.vods.length
        delegate: Item {
            required property int index
            readonly property var vod: shelf.vods[index]
            width: shelf.cardWidth
            height: list.height
            ImmLibraryCard {
                objectName: "shelfCard"
                y: 6
                width: parent.width
                height: parent.height - 6
                vod: parent.vod
                loved: ImmRules.isLoved(shelf.lovedIds, parent.vod)
                onPlay: shelf.playVod(parent.vod)
                onToggleLove: shelf.toggleLove(parent.vod)
            }
        }
    }

    Rectangle {
        objectName: "shelfEmpty"
        visible: shelf.vods.length === 0
        width: parent.width
        height: visible ? Math.max(88, emptyLabel.implicitHeight + 40) : 0
        radius: 14
        color: Qt.rgba(1, 1, 1, 0.03)
        border.color: Qt.rgba(1, 1, 1, 0.07)
        Text {
            id: emptyLabel
            textFormat: Text.PlainText
            objectName: "shelfEmptyText"
            anchors.centerIn: parent
            width: parent.width - 48
            horizontalAlignment: Text.AlignHCenter
            text: shelf.emptyText
            color: PcTheme.onSurfaceFaint
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
    }
}
