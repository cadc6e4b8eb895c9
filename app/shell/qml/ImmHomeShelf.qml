import QtQuick
import Yarlo

// One category shelf of the home page: its heading with the count, then a row of poster cards
// that bounces at its ends.
Column {
    id: shelf
    objectName: "shelf"
    property var row: ({})
    property var home: null
    // Where the shelf starts on the home page; its cards are made once the page's build line
    // passes it, and then kept.
    property real pageTop: 0
    property bool built: false
    Component.onCompleted: home.settleSoon()
    Connections {
        target: shelf.home
        function onBuildLineMoved() {
            if (!shelf.built && shelf.pageTop < shelf.home.buildLine)
                shelf.built = true
        }
    }
    readonly property var vods: row.vods || []

    spacing: 16

    Row {
        spacing: 12
        ImmSectionHeading {
            text: shelf.row.title || shelf.home.texts.hot
            anchors.baseline: count.baseline
        }
        Text {
            id: count
            textFormat: Text.PlainText
            text: shelf.home.texts.shelfCount(shelf.vods.length)
            color: PcTheme.onSurfaceFaint
            font.pixelSize: 12
        }
    }
    ListView {
        id: list
        // Runs out to the window's edge; the last card stops at the inset.
        width: shelf.home.width - shelf.home.leftInset
        rightMargin: shelf.home.rightInset
        clip: true
        height: 168 / 0.68 + 6
        orientation: ListView.Horizontal
        spacing: 18
        boundsBehavior: Flickable.DragAndOvershootBounds
        // By position: the same titles keep their cards (and the row its scroll position),
        // refreshed details still show.
        model: shelf.built ? shelf.vods.length : 0
        delegate: Item {
            required property int index
            readonly property var vod: shelf.vods[index]
            width: 168
            height: list.height
            ImmLibraryCard {
                y: 6
                width: parent.width
                height: parent.height - 6
                vod: parent.vod
                loved: ImmRules.isLoved(shelf.home.lovedIds, parent.vod)
                onPlay: shelf.home.shell.startPlay(parent.vod)
                onToggleLove: shelf.home.shell.startToggleLove(parent.vod)
            }
        }
    }
}
