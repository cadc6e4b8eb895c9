import QtQuick
import Yarlo

// The home page: the hero stage over the whole width, then the titles to continue, the
// recommended grid and the category shelves, all inset past the rail.
Item {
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
    readonly property real sectionWidth: width - leftInset - rightInset
    readonly property var history: pcState ? pcState.historyVods : []
    readonly property var recommended: pcState ? pcState.recommendVods : []
    readonly property var shelves: pcState ? pcState.homeShelfRows : []
    readonly property var lovedIds: pcState ? pcState.lovedIds : []
    readonly property alias contentY: flick.contentY
    // Scrolled: the page's content runs under the top bar, which then gets its backdrop.
    readonly property bool contentUnderBar: flick.contentY > 1
    readonly property alias heroBackdrop: hero.backdrop

    // Cards below the first screen are made once they come within half a screen of the view
    // and then kept: most of the page lies below the first screen and much of it is never
    // scrolled to. The line moves only where the layout has settled (on scrolling, or a moment
    // after a resize or new content), so sections still finding their place make nothing.
    property real buildLine: 0
    signal buildLineMoved()
    function moveBuildLine() {
        buildLine = flick.contentY + flick.height * 1.5
        buildLineMoved()
    }
    function settleSoon() { settle.restart() }
    Timer {
        id: settle
        interval: 60
        onTriggered: page.moveBuildLine()
    }
    onHeightChanged: settleSoon()
    onWidthChanged: settleSoon()
    onRecommendedChanged: settleSoon()
    onShelvesChanged: settleSoon()
    onHistoryChanged: settleSoon()


    Flickable {
        id: flick
        objectName: "homeScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 64
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        clip: true
        maximumFlickVelocity: 4000
        onContentYChanged: page.moveBuildLine()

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
                lovedIds: page.lovedIds
                nextVod: page.shell && page.shell.hasNextHero ? page.shell.nextHero : null
                onSelectIndex: function(i) { page.shell.startSelectHero(i) }
                onPlayVod: function(v) { page.shell.startPlay(v) }
                onToggleLove: function(v) { page.shell.startToggleLove(v) }
                onReconnect: page.shell.startRefresh()
            }

            // Continue watching: the first ten history entries.
            Column {
                objectName: "continueSection"
                visible: page.history.length > 0
                x: page.leftInset
                width: page.sectionWidth
                spacing: 16
                ImmSectionHeading { text: page.texts.continueWatching }
                ListView {
                    id: continueRow
                    objectName: "continueRow"
                    // Runs out to the window's edge; the last card stops at the inset.
                    width: page.width - page.leftInset
                    rightMargin: page.rightInset
                    height: 158 + 90
                    orientation: ListView.Horizontal
                    spacing: 18
                    clip: true
                    boundsBehavior: Flickable.DragAndOvershootBounds
                    model: Math.min(10, page.history.length)
                    delegate: Item {
                        required property int index
                        // Read through the list each time: a record whose position changed is
                        // the same title, and a list of the same titles counts as unchanged.
                        readonly property var record: page.history[index]
                        width: 280
                        height: continueRow.height
                        ImmContinueCard {
                            objectName: "continueCard"
                            y: 6
                            width: parent.width
                            height: parent.height - 6
                            record: parent.record
                            onPlay: page.shell.startPlay(parent.record)
                        }
                    }
                }
            }

            // The sections below the first screen are built while the first frame shows.
            Loader {
                id: recommendLoader
                objectName: "recommendLoader"
                x: page.leftInset
                width: page.sectionWidth
                asynchronous: true
                active: page.recommended.length > 0
                visible: active
                sourceComponent: recommendSection
            }

            Repeater {
                model: page.shelves.length
                delegate: Loader {
                    id: shelfLoader
                    required property int index
                    x: page.leftInset
                    width: page.sectionWidth
                    asynchronous: true
                    sourceComponent: ImmHomeShelf {
                        row: page.shelves[shelfLoader.index] || ({})
                        home: page
                        pageTop: shelfLoader.y
                    }
                }
            }
        }
    }

    Component {
        id: recommendSection
        // Recommended: a grid over all recommended titles.
        Column {
            objectName: "recommendSection"
            spacing: 16
            ImmSectionHeading { text: page.texts.recommended }
            Grid {
                id: grid
                objectName: "recommendGrid"
                readonly property int cellColumns: ImmRules.gridColumns(page.width)
                readonly property real cellWidth: (width - (cellColumns - 1) * columnSpacing) / cellColumns
                width: page.sectionWidth
                columns: cellColumns
                columnSpacing: 18
                rowSpacing: 26
                Repeater {
                    // By position, so that a refreshed title (new remarks, same id) shows.
                    model: page.recommended.length
                    delegate: Item {
                        id: cell
                        required property int index
                        property bool built: false
                        function build() {
                            const row = Math.floor(index / grid.cellColumns)
                            const top = recommendLoader.y + grid.y
                                + row * (height + grid.rowSpacing)
                            if (!built && width > 0 && top < page.buildLine)
                                built = true
                        }
                        width: grid.cellWidth
                        height: grid.cellWidth / 0.68
                        Component.onCompleted: page.settleSoon()
                        Connections {
                            target: page
                            function onBuildLineMoved() { cell.build() }
                        }
                        Loader {
                            anchors.fill: parent
                            active: cell.built
                            sourceComponent: ImmLibraryCard {
                                vod: page.recommended[cell.index]
                                loved: ImmRules.isLoved(page.lovedIds, vod)
                                onPlay: page.shell.startPlay(vod)
                                onToggleLove: page.shell.startToggleLove(vod)
                            }
                        }
                    }
                }
            }
        }
    }

}
