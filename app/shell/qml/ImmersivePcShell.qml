import QtQuick
import QtQuick.Window
import Yarlo

// The one screen of the main window: page area, channel rail, top bar, the busy layer while a
// title is being prepared, the floating message and the dialogs.
Item {
    id: root
    objectName: "immersivePcShell"
    property var pcState: null
    readonly property alias shell: shellState

    // Texts of this screen.
    readonly property QtObject texts: QtObject {
        readonly property string preparing: "正在准备播放…"
    }

    readonly property real railWidth: 152
    readonly property real topBarHeight: 66

    ImmersivePcShellState {
        id: shellState
        objectName: "shellState"
        pcState: root.pcState
        window: root.Window.window
    }

    Rectangle {
        anchors.fill: parent
        color: PcTheme.background
    }

    // 1. The page area; the home page runs underneath the translucent rail.
    Item {
        id: pageArea
        objectName: "pageArea"
        x: shellState.page === ImmPage.Home ? 0 : root.railWidth
        width: parent.width - x
        height: parent.height
        clip: true

        Loader {
            id: pageLoader
            objectName: "pageLoader"
            anchors.fill: parent
            sourceComponent: {
                switch (shellState.page) {
                case ImmPage.Home: return homePage
                case ImmPage.Category: return categoryPage
                case ImmPage.Search: return searchPage
                case ImmPage.History: return historyPage
                case ImmPage.Favorites: return favoritesPage
                case ImmPage.Membership: return membershipPage
                }
                return homePage
            }
        }
    }

    Component {
        id: homePage
        ImmHomePage {
            shell: shellState
            pcState: root.pcState
            topInset: root.topBarHeight
        }
    }
    Component {
        id: categoryPage
        ImmCategoryBrowser { shell: shellState; pcState: root.pcState; topInset: root.topBarHeight }
    }
    // The library pages: one element, filled with each page's texts and list. The search
    // subtitle follows the field as it stands; the results are those of the last search.
    Component {
        id: searchPage
        ImmVodLibrary {
            shell: shellState
            pcState: root.pcState
            topInset: root.topBarHeight
            kind: ImmLibraryKind.Search
            title: ImmRules.libraryTitle(kind)
            subtitle: ImmRules.librarySubtitle(kind, shellState.searchText)
            emptyText: ImmRules.libraryEmptyText(kind)
            vods: root.pcState ? root.pcState.searchVods : []
            room: root.pcState ? root.pcState.roomSearchResult : ({})
            lovedIds: root.pcState ? root.pcState.lovedIds : []
            joinAvailable: true
            newListFromTop: true
            onBack: shellState.startBackHome()
            onPlayVod: function(vod) { shellState.startPlay(vod) }
            onToggleLove: function(vod) { shellState.startToggleLove(vod) }
            onJoinRoom: function(room) { shellState.startJoinSearchRoom(room) }
        }
    }
    Component {
        id: historyPage
        ImmVodLibrary {
            shell: shellState
            pcState: root.pcState
            topInset: root.topBarHeight
            kind: ImmLibraryKind.History
            title: ImmRules.libraryTitle(kind)
            subtitle: ImmRules.librarySubtitle(kind, "")
            emptyText: ImmRules.libraryEmptyText(kind)
            vods: root.pcState ? root.pcState.historyVods : []
            lovedIds: root.pcState ? root.pcState.lovedIds : []
            onBack: shellState.startBackHome()
            onPlayVod: function(vod) { shellState.startPlay(vod) }
            onToggleLove: function(vod) { shellState.startToggleLove(vod) }
        }
    }
    Component {
        id: favoritesPage
        ImmVodLibrary {
            shell: shellState
            pcState: root.pcState
            topInset: root.topBarHeight
            kind: ImmLibraryKind.Favorites
            title: ImmRules.libraryTitle(kind)
            subtitle: ImmRules.librarySubtitle(kind, "")
            emptyText: ImmRules.libraryEmptyText(kind)
            vods: root.pcState ? root.pcState.favoriteVideos : []
            lovedIds: root.pcState ? root.pcState.lovedIds : []
            onBack: shellState.startBackHome()
            onPlayVod: function(vod) { shellState.startPlay(vod) }
            onToggleLove: function(vod) { shellState.startToggleLove(vod) }
        }
    }
    Component {
        id: membershipPage
        ImmMembershipPage {
            shell: shellState
            pcState: root.pcState
            topInset: root.topBarHeight
            onBack: shellState.startBackHome()
            onShowAccount: shellState.startShowAccount()
            // Not awaited: the page follows the state's notification.
            onLogout: root.pcState.startLogout()
            onPlayVod: function(vod) { shellState.startPlay(vod) }
            onToggleLove: function(vod) { shellState.startToggleLove(vod) }
        }
    }

    // 2. The channel rail.
    ImmChannelRail {
        id: rail
        width: root.railWidth
        height: parent.height
        shell: shellState
        pcState: root.pcState
        // Of the home page only the hero's backdrop reaches under the rail (every section
        // starts past it), so the blur draws just that, not the whole page a second time each
        // frame.
        readonly property Item home: shellState.page === ImmPage.Home ? pageLoader.item : null
        blurSource: home && home.heroBackdrop && home.heroBackdrop.visible ? home.heroBackdrop : null
        // While the page switches, the loader may still hold the page that is going.
        blurTop: home && home.contentY !== undefined ? home.contentY : 0
        // The blur joins once the first frame is up: a start-up frame has nothing to blur yet.
        blurActive: shellState.page === ImmPage.Home && shellState.firstFrameShown
    }

    // 3. The top bar.
    ImmTopBar {
        x: root.railWidth
        width: parent.width - root.railWidth
        height: root.topBarHeight
        shell: shellState
        pcState: root.pcState
        // A page that scrolls its content under the bar says so.
        backdropSource: pageLoader.item
        backdropOrigin: Qt.point(x - pageArea.x, 0)
        contentUnder: pageLoader.item !== null && pageLoader.item.contentUnderBar === true
    }

    // 4. While a title is being prepared nothing else can be clicked.
    Rectangle {
        id: busyLayer
        objectName: "preparingLayer"
        anchors.fill: parent
        visible: opacity > 0
        opacity: shellState.preparingPlayback ? 1 : 0
        color: Qt.rgba(0, 0, 0, 0.58)
        Behavior on opacity { NumberAnimation { duration: 160 } }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: function(wheel) { wheel.accepted = true }
        }
        ImmBusyLabel {
            anchors.centerIn: parent
            text: root.texts.preparing
        }
    }

    ImmDialogHost {
        anchors.fill: parent
        presenter: shellState.dialogs
        shell: shellState
        pcState: root.pcState
    }

    ImmMessageBar {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 28
        shell: shellState
    }
}
