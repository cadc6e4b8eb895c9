import QtQuick
import QtQuick.Controls.Basic
import Yarlo

// The member centre: the account with the way to log in or out, then short shelves of the
// recent plays and the favorites. Everything is read from the state at each rebuild, so a login
// or logout shows at once.
Item {
    id: page
    objectName: "membershipPage"
    property var shell: null
    property var pcState: null
    property real topInset: 66

    signal back()
    signal showAccount()
    signal logout()
    signal playVod(var vod)
    signal toggleLove(var vod)

    // Texts of this screen.
    readonly property QtObject texts: QtObject {
        readonly property string heading: "会员中心"
        readonly property string login: "登录账号"
        readonly property string logout: "退出登录"
        readonly property string recent: "最近播放"
        readonly property string recentEmpty: "还没有播放记录，去首页挑一部喜欢的影片吧"
        readonly property string favorites: "我的收藏"
        readonly property string favoritesEmpty: "收藏的影片会出现在这里"
    }

    readonly property real leftInset: 32
    readonly property real rightInset: 34
    readonly property real contentWidth: Math.max(0, width - leftInset - rightInset)
    readonly property bool loggedIn: pcState ? pcState.isLogin : false
    readonly property var lovedIds: pcState ? pcState.lovedIds : []
    readonly property var recent: pcState ? pcState.historyVods.slice(0, ImmRules.shelfLimit()) : []
    readonly property var favorites: pcState ? pcState.favoriteVideos.slice(0, ImmRules.shelfLimit()) : []

    Flickable {
        id: flick
        objectName: "membershipScroll"
        anchors.fill: parent
        anchors.topMargin: page.topInset
        contentWidth: width
        contentHeight: column.height + 48
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        maximumFlickVelocity: 4000
        clip: true

        Column {
            id: column
            x: page.leftInset
            y: 8
            width: page.contentWidth
            spacing: 28

            // 1. Header row.
            Row {
                spacing: 14
                ImmBackButton {
                    objectName: "backButton"
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: page.back()
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "pageTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.texts.heading
                    color: PcTheme.onSurface
                    font.pixelSize: 24
                    font.bold: true
                }
            }

            // 2. The account card.
            Rectangle {
                objectName: "accountCard"
                width: parent.width
                height: 104
                radius: 16
                color: PcTheme.surface
                border.color: PcTheme.outline
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop {
                        position: 0.0
                        color: Qt.rgba(PcTheme.accent.r, PcTheme.accent.g, PcTheme.accent.b, 0.16)
                    }
                    GradientStop { position: 0.55; color: PcTheme.surface }
                }

                Rectangle {
                    id: avatar
                    anchors.left: parent.left
                    anchors.leftMargin: 24
                    anchors.verticalCenter: parent.verticalCenter
                    width: 60
                    height: 60
                    radius: 30
                    color: page.loggedIn ? PcTheme.accent : PcTheme.surfaceHigh
                    border.color: Qt.rgba(1, 1, 1, 0.12)
                    ImmIcon {
                        anchors.centerIn: parent
                        name: "person"
                        size: 34
                        color: page.loggedIn ? PcTheme.onAccent : PcTheme.onSurfaceMuted
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "accountName"
                    anchors.left: avatar.right
                    anchors.leftMargin: 18
                    anchors.right: accountButton.left
                    anchors.rightMargin: 18
                    anchors.verticalCenter: parent.verticalCenter
                    text: ImmRules.accountName(page.pcState ? page.pcState.token : "",
                                               page.pcState ? page.pcState.displayName : "")
                    color: PcTheme.onSurface
                    font.pixelSize: 20
                    font.bold: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                ImmDialogButton {
                    id: accountButton
                    objectName: page.loggedIn ? "logoutButton" : "loginButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 24
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.loggedIn ? page.texts.logout : page.texts.login
                    icon: page.loggedIn ? "logout" : "login"
                    highlighted: !page.loggedIn
                    outlined: page.loggedIn
                    onClicked: page.loggedIn ? page.logout() : page.showAccount()
                }
            }

            // 3. Recent plays.
            ImmMembershipShelf {
                objectName: "recentShelf"
                width: parent.width
                title: page.texts.recent
                emptyText: page.texts.recentEmpty
                vods: page.recent
                lovedIds: page.lovedIds
                overhang: page.rightInset
                onPlayVod: function(vod) { page.playVod(vod) }
                onToggleLove: function(vod) { page.toggleLove(vod) }
            }

            // 4. Favorites.
            ImmMembershipShelf {
                objectName: "favoritesShelf"
                width: parent.width
                title: page.texts.favorites
                emptyText: page.texts.favoritesEmpty
                vods: page.favorites
                lovedIds: page.lovedIds
                overhang: page.rightInset
                onPlayVod: function(vod) { page.playVod(vod) }
                onToggleLove: function(vod) { page.toggleLove(vod) }
            }
        }

        ScrollBar.vertical: ScrollBar {
            id: bar
            policy: flick.contentHeight > flick.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            padding: 2
            contentItem: Rectangle {
                implicitWidth: 5
                radius: 3
                color: Qt.rgba(1, 1, 1, bar.pressed ? 0.42 : bar.hovered ? 0.32 : 0.2)
            }
            background: Item {}
        }
    }
}
