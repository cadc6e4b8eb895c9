import QtQuick
import QtQuick.Controls.Basic
import Yarlo

// The search results, the watch history and the favorites: a header with the way back, the
// page's title, subtitle and count; on the search page the watch room found, if any; then a
// scrolling grid of poster cards or, for an empty list, the page's empty text. The shell fills
// in the texts and lists; the page only shows them and forwards what the user does.
Item {
    id: page
    objectName: ImmRules.libraryName(kind) + "Page"
    property var shell: null
    property var pcState: null
    property real topInset: 66
    // "search", "history" or "favorites" (names the page for tests and screen readers).
    property int kind: ImmLibraryKind.Search

    property string title: ""
    property string subtitle: ""
    property var vods: []
    property var room: ({})
    property string emptyText: ""
    property var lovedIds: []
    // Whether joining the room found is offered (the search page only).
    property bool joinAvailable: false
    // A different list starts at the top (a new search); otherwise the grid keeps its place,
    // so unloving a title or a history reload does not jump.
    property bool newListFromTop: false

    signal back()
    signal playVod(var vod)
    signal toggleLove(var vod)
    signal joinRoom(var room)

    readonly property real leftInset: 32
    readonly property real rightInset: 34
    readonly property real gap: 18
    // The width the grid's columns are counted from.
    readonly property real contentWidth: Math.max(0, width - leftInset - rightInset)
    readonly property bool hasRoom: room !== null && room !== undefined
                                    && Object.keys(room).length > 0

    readonly property string listKey: {
        var ids = []
        for (var i = 0; i < vods.length; ++i)
            ids.push(vods[i].id)
        return ids.join(",")
    }
    onListKeyChanged: {
        if (!newListFromTop)
            return
        grid.cancelFlick()
        // Back to where the grid starts, top margin included.
        grid.contentY = grid.originY - grid.topMargin
    }


    // 1. Header row.
    Item {
        id: header
        objectName: "libraryHeader"
        x: page.leftInset
        y: page.topInset + 8
        width: page.contentWidth
        height: Math.max(back.height, titles.implicitHeight)

        ImmBackButton {
            id: back
            objectName: "backButton"
            anchors.verticalCenter: parent.verticalCenter
            onClicked: page.back()
        }
        Column {
            id: titles
            anchors.left: back.right
            anchors.leftMargin: 14
            anchors.right: count.left
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text {
                textFormat: Text.PlainText
                objectName: "pageTitle"
                width: parent.width
                text: page.title
                color: PcTheme.onSurface
                font.pixelSize: 24
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                textFormat: Text.PlainText
                objectName: "pageSubtitle"
                width: parent.width
                text: page.subtitle
                color: PcTheme.onSurfaceFaint
                font.pixelSize: 13
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        Text {
            id: count
            textFormat: Text.PlainText
            objectName: "pageCount"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: ImmRules.libraryCount(page.vods.length)
            color: PcTheme.onSurfaceMuted
            font.pixelSize: 13
        }
    }

    // 2. The watch room found by the search.
    Loader {
        id: roomLoader
        objectName: "roomLoader"
        x: page.leftInset
        anchors.top: header.bottom
        anchors.topMargin: active ? 20 : 0
        width: page.contentWidth
        height: active ? implicitHeight : 0
        active: page.hasRoom
        sourceComponent: ImmWatchRoomResult {
            room: page.room
            joinAvailable: page.joinAvailable
            onJoin: page.joinRoom(page.room)
        }
    }

    // 3. The content in the remaining height.
    Item {
        id: content
        anchors.top: roomLoader.bottom
        anchors.topMargin: 14
        anchors.bottom: parent.bottom
        width: parent.width

        GridView {
            id: grid
            objectName: "libraryGrid"
            readonly property int columns: ImmRules.libraryColumns(page.contentWidth)
            readonly property real cardWidth: Math.max(1, (page.contentWidth - (columns - 1) * page.gap) / columns)
            readonly property real cardHeight: cardWidth / ImmRules.libraryCellAspect()
            visible: page.vods.length > 0
            // Each cell carries half a gap on either side, so the outer cards line up with the
            // header and a hovered card's growth stays inside its cell.
            x: page.leftInset - page.gap / 2
            width: page.contentWidth + page.gap
            height: parent.height
            cellWidth: cardWidth + page.gap
            cellHeight: cardHeight + 26
            topMargin: 8
            bottomMargin: 40
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            maximumFlickVelocity: 4000
            // By position, like the home page: a refreshed record with the same id still shows.
            model: page.vods.length
            delegate: Item {
                required property int index
                readonly property var vod: page.vods[index]
                width: grid.cellWidth
                height: grid.cellHeight
                ImmLibraryCard {
                    objectName: "libraryCard"
                    x: page.gap / 2
                    width: grid.cardWidth
                    height: grid.cardHeight
                    vod: parent.vod
                    loved: ImmRules.isLoved(page.lovedIds, parent.vod)
                    onPlay: page.playVod(parent.vod)
                    onToggleLove: page.toggleLove(parent.vod)
                }
            }

            ScrollBar.vertical: ScrollBar {
                id: bar
                policy: grid.contentHeight > grid.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
                padding: 2
                contentItem: Rectangle {
                    implicitWidth: 5
                    radius: 3
                    color: Qt.rgba(1, 1, 1, bar.pressed ? 0.42 : bar.hovered ? 0.32 : 0.2)
                }
                background: Item {}
            }
        }

        // An empty list: a large faint icon over the page's empty text.
        Column {
            objectName: "libraryEmpty"
            visible: page.vods.length === 0
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -Math.min(40, parent.height * 0.08)
            width: Math.min(page.contentWidth, 420)
            spacing: 16
            ImmIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "video_library"
                size: 104
                color: Qt.rgba(1, 1, 1, 0.07)
            }
            Text {
                textFormat: Text.PlainText
                objectName: "libraryEmptyText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: page.emptyText
                color: PcTheme.onSurfaceFaint
                font.pixelSize: 15
                wrapMode: Text.Wrap
            }
        }
    }

    // A shade under the top bar where the scrolled grid passes beneath it.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: content.top
        height: 14
        visible: grid.visible && grid.contentY > -grid.topMargin + 1
        gradient: Gradient {
            GradientStop { position: 0.0; color: PcTheme.background }
            GradientStop { position: 1.0; color: Qt.rgba(0.027, 0.027, 0.031, 0.0) }
        }
    }
}
