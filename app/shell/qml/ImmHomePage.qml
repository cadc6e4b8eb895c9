import QtQuick
import Yarlo

// The home page: the hero stage over the whole width, then the titles to continue, the
// recommended grid and the category shelves, all inset past the rail.
Flickable {
    id: page
    objectName: "homePage"
    property var shell: null
    property var pcState: null
    property real topInset: 66

    // Texts of this screen.
    readonly property QtObject texts: QtObject {
        readonly property string continueWatching: "继续播放"
        readonly property string recommended: "为你推荐"
        readonly property string hot: "热门"
        function shelfCount(n) { return "共 " + n + " 部热播" }
    }

    readonly property real leftInset: ImmRules.leftInset(width)
    readonly property real rightInset: ImmRules.rightInset()
    readonly property real contentWidthInset: width - leftInset - rightInset
    readonly property var history: pcState ? pcState.historyVods : []
    readonly property var recommended: pcState ? pcState.recommendVods : []
    readonly property var shelves: pcState ? pcState.homeShelfRows : []
    readonly property var lovedIds: pcState ? pcState.lovedIds : []

    function isLoved(vod) { return vod && lovedIds.indexOf(vod.id) >= 0 }

    contentWidth: width
    contentHeight: column.height + 64
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick
    clip: true
    maximumFlickVelocity: 4000

    Column {
        id: column
        width: page.width
        spacing: 34

        ImmHeroStage {
            id: hero
            objectName: "heroStage"
            width: page.width
            height: ImmRules.heroHeight(page.height)
            topInset: page.topInset
            vod: page.shell ? page.shell.currentHero : null
            hasVod: page.shell ? page.shell.hasHero : false
            heroVods: page.shell ? page.shell.heroVods : []
            currentIndex: page.shell ? page.shell.shownHeroIndex : 0
            loading: page.pcState ? page.pcState.loading : false
            errorText: page.pcState ? page.pcState.statusMessage : ""
            loved: page.isLoved(vod)
            onSelectIndex: function(i) { page.shell.startSelectHero(i) }
            onPlayCurrent: page.shell.startPlay(vod)
            onPlayVod: function(v) { page.shell.startPlay(v) }
            onToggleLove: page.shell.startToggleLove(vod)
            onReconnect: page.shell.startRefresh()
        }

        // Continue watching: the first ten history entries.
        Column {
            objectName: "continueSection"
            visible: page.history.length > 0
            x: page.leftInset
            width: page.contentWidthInset
            spacing: 16
            ImmSectionHeading { text: page.texts.continueWatching }
            ListView {
                id: continueRow
                objectName: "continueRow"
                width: parent.width
                height: 158 + 66
                orientation: ListView.Horizontal
                spacing: 18
                clip: false
                boundsBehavior: Flickable.DragAndOvershootBounds
                model: page.history.slice(0, 10)
                delegate: ImmContinueCard {
                    required property var modelData
                    objectName: "continueCard"
                    width: 280
                    height: continueRow.height
                    record: modelData
                    onPlay: page.shell.startPlay(modelData)
                }
            }
        }

        // Recommended: a grid over all recommended titles.
        Column {
            objectName: "recommendSection"
            visible: page.recommended.length > 0
            x: page.leftInset
            width: page.contentWidthInset
            spacing: 16
            ImmSectionHeading { text: page.texts.recommended }
            Grid {
                id: grid
                objectName: "recommendGrid"
                readonly property int cellColumns: ImmRules.gridColumns(page.width)
                readonly property real cellWidth: (width - (cellColumns - 1) * columnSpacing) / cellColumns
                width: parent.width
                columns: cellColumns
                columnSpacing: 18
                rowSpacing: 26
                Repeater {
                    model: page.recommended
                    delegate: ImmLibraryCard {
                        required property var modelData
                        width: grid.cellWidth
                        height: grid.cellWidth / 0.68
                        vod: modelData
                        loved: page.isLoved(modelData)
                        onPlay: page.shell.startPlay(modelData)
                        onToggleLove: page.shell.startToggleLove(modelData)
                    }
                }
            }
        }

        // Up to six shelves, one per category that has titles.
        Repeater {
            model: page.shelves
            delegate: Column {
                id: shelf
                required property var modelData
                objectName: "shelf"
                x: page.leftInset
                width: page.contentWidthInset
                spacing: 16
                readonly property var vods: modelData.vods || []
                Row {
                    spacing: 12
                    ImmSectionHeading {
                        text: shelf.modelData.title || page.texts.hot
                        anchors.baseline: count.baseline
                    }
                    Text {
                        id: count
                        text: page.texts.shelfCount(shelf.vods.length)
                        color: PcTheme.onSurfaceFaint
                        font.pixelSize: 12
                    }
                }
                ListView {
                    id: shelfList
                    width: parent.width
                    height: 168 / 0.68
                    orientation: ListView.Horizontal
                    spacing: 18
                    boundsBehavior: Flickable.DragAndOvershootBounds
                    model: shelf.vods
                    delegate: ImmLibraryCard {
                        required property var modelData
                        width: 168
                        height: shelfList.height
                        vod: modelData
                        loved: page.isLoved(modelData)
                        onPlay: page.shell.startPlay(modelData)
                        onToggleLove: page.shell.startToggleLove(modelData)
                    }
                }
            }
        }
    }
}
