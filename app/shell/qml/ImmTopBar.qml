import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Yarlo

// The top bar over the page area: drag space, the search field, the toolbar and the three
// window buttons, over a shade that fades out to the right, and over a blurred, darkened
// backdrop once the page has content under it.
Item {
    id: bar
    objectName: "topBar"
    property var shell: null
    property var pcState: null

    // Texts of this screen.
    readonly property QtObject texts: QtObject {
        readonly property string searchHint: "搜片名、演员或导演"
        readonly property string filter: "筛选"
        readonly property string member: "会员"
        readonly property string history: "历史"
        readonly property string favorites: "收藏"
        readonly property string refresh: "刷新"
        readonly property string more: "更多"
        readonly property string about: "关于桌面端"
    }

    readonly property bool loggedIn: pcState ? pcState.isLogin : false

    // The page's content under the bar, where there is some (a scrolled page): blurred and
    // darkened, so that posters passing underneath do not run through the search field and the
    // buttons.
    property Item backdropSource: null
    // The bar's top-left corner in backdropSource's coordinates.
    property point backdropOrigin: Qt.point(0, 0)
    property bool contentUnder: false

    Item {
        id: backdrop
        objectName: "topBarBackdrop"
        anchors.fill: parent
        opacity: bar.contentUnder ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180 } }
        ImmBackdropBlur {
            anchors.fill: parent
            source: backdrop.visible ? bar.backdropSource : null
            origin: bar.backdropOrigin
        }
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0.027, 0.027, 0.031, 0.74)
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Qt.rgba(1, 1, 1, 0.06)
        }
    }

    // The shade fades out to the right, runs a little past the bar and thins out downwards, so
    // that over the hero it has no hard edge anywhere. It is drawn as thin slices of the same
    // left-to-right fade, each fainter than the one above: both renderers draw that alike (the
    // software one has no masks), and no slice ends short of the right edge.
    readonly property real shadeSolid: 54
    readonly property int shadeSlices: 17
    readonly property real shadeSliceHeight: 2
    component ShadeSlice: Rectangle {
        width: bar.width
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Qt.rgba(0.027, 0.027, 0.031, 0.78) }
            GradientStop { position: 0.55; color: Qt.rgba(0.027, 0.027, 0.031, 0.35) }
            GradientStop { position: 1.0; color: Qt.rgba(0.027, 0.027, 0.031, 0.0) }
        }
    }
    // The software renderer would fill all eighteen gradients again under every frame of the
    // hero's preview; drawn once into a picture, a frame costs one blend of it.
    Item {
        id: shade
        objectName: "topBarShade"
        width: parent.width
        height: bar.shadeSolid + bar.shadeSlices * bar.shadeSliceHeight
        layer.enabled: !PcTheme.shaderEffects
        ShadeSlice { height: bar.shadeSolid }
        Repeater {
            model: bar.shadeSlices
            delegate: ShadeSlice {
                required property int index
                y: bar.shadeSolid + index * bar.shadeSliceHeight
                height: bar.shadeSliceHeight
                opacity: 1 - (index + 0.5) / bar.shadeSlices
            }
        }
    }

    readonly property real spacing: 6
    // Whole pixels, as the row's picture has them: a row a fraction wider would be squeezed
    // into it by a column.
    readonly property real searchWidth: Math.round(Math.max(240, Math.min(380, width * 0.28)))
    // What the drag spaces share: the width the search field and the buttons leave.
    readonly property real freeWidth: Math.floor(Math.max(0, tools.x - bar.spacing - searchWidth - 8))

    // The bar stands over the hero's preview. The software renderer would draw the search
    // field, the buttons and their texts again under every video frame; as pictures, a frame
    // costs one blend of each, and they are drawn anew only when they change (a hover, a key).
    Row {
        id: row
        x: 8
        height: parent.height
        spacing: 0
        layer.enabled: !PcTheme.shaderEffects

        // 1. drag space, three parts.
        ImmDragArea { objectName: "dragLeft"; width: Math.round(bar.freeWidth * 3 / 5); height: bar.height }

        // 2. search field.
        TextField {
            id: search
            objectName: "searchField"
            width: bar.searchWidth
            height: 38
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: 18
            rightPadding: 44
            placeholderText: bar.texts.searchHint
            placeholderTextColor: PcTheme.onSurfaceFaint
            color: PcTheme.onSurface
            selectionColor: Qt.rgba(1, 1, 1, 0.25)
            selectedTextColor: "#FFFFFF"
            font.pixelSize: 14
            EnterKey.type: Qt.EnterKeySearch
            text: bar.shell ? bar.shell.searchText : ""
            onTextEdited: if (bar.shell) bar.shell.searchText = text
            onAccepted: bar.shell.startSearch(text)
            background: Rectangle {
                radius: 19
                color: search.activeFocus ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(1, 1, 1, 0.075)
                border.color: search.activeFocus ? Qt.rgba(1, 1, 1, 0.28) : Qt.rgba(1, 1, 1, 0.09)
                Behavior on color { ColorAnimation { duration: 150 } }
                Behavior on border.color { ColorAnimation { duration: 150 } }
            }
            Rectangle {
                id: searchIcon
                objectName: "searchButton"
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                width: 30
                height: 30
                radius: 15
                color: iconMouse.containsMouse ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
                ImmIcon {
                    anchors.centerIn: parent
                    name: "search"
                    size: 20
                    color: iconMouse.containsMouse ? PcTheme.onSurface : PcTheme.onSurfaceMuted
                }
                MouseArea {
                    id: iconMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: bar.shell.startSearch(search.text)
                }
            }
        }

        // 3. drag space, two parts.
        ImmDragArea { objectName: "dragRight"; width: bar.freeWidth - Math.round(bar.freeWidth * 3 / 5); height: bar.height }
    }

    Row {
        id: tools
        spacing: bar.spacing
        layer.enabled: !PcTheme.shaderEffects
        anchors.right: windowButtons.left
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter

        // 4.
        ImmToolbarButton {
            objectName: "filterButton"
            tooltipBelow: true
            icon: "filter_list"
            label: bar.texts.filter
            showLabel: true
            onClicked: bar.shell.startShowCategoryPicker()
        }
        // 5. the member pill.
        Rectangle {
            id: member
            objectName: "memberButton"
            width: Math.ceil(memberRow.implicitWidth) + 26
            height: 34
            radius: 17
            anchors.verticalCenter: parent.verticalCenter
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: memberMouse.containsMouse ? "#FFE7BA" : "#F6DCAA" }
                GradientStop { position: 1; color: memberMouse.containsMouse ? "#E9B66E" : "#D9A35C" }
            }
            Row {
                id: memberRow
                anchors.centerIn: parent
                spacing: 5
                ImmIcon {
                    name: "diamond"
                    size: 17
                    color: "#4A2E0C"
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    textFormat: Text.PlainText
                    text: bar.texts.member
                    color: "#4A2E0C"
                    font.pixelSize: 14
                    font.bold: true
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            MouseArea {
                id: memberMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: bar.shell.startOpenMembership()
            }
            Accessible.role: Accessible.Button
            Accessible.name: bar.texts.member
        }
        // 6.
        ImmToolbarButton {
            objectName: "historyButton"
            tooltipBelow: true
            icon: "history"
            label: bar.texts.history
            onClicked: bar.shell.startOpenHistory()
        }
        // 7.
        ImmToolbarButton {
            objectName: "favoritesButton"
            tooltipBelow: true
            icon: "folder_special"
            label: bar.texts.favorites
            onClicked: bar.shell.startOpenFavorites()
        }
        // 8.
        ImmToolbarButton {
            objectName: "accountButton"
            tooltipBelow: true
            icon: bar.loggedIn ? "person" : "person_outline"
            label: bar.pcState ? bar.pcState.displayName : ""
            onClicked: bar.shell.startShowAccount()
        }
        // 9.
        ImmToolbarButton {
            objectName: "refreshButton"
            tooltipBelow: true
            icon: "refresh"
            label: bar.texts.refresh
            onClicked: bar.shell.startRefresh()
        }
        // 10.
        ImmToolbarButton {
            id: moreButton
            objectName: "moreButton"
            tooltipBelow: true
            icon: "more_horiz"
            label: bar.texts.more
            // Its tooltip would stand over its own menu.
            tooltipSuppressed: moreMenu.visible
            onClicked: moreMenu.open()

            Menu {
                id: moreMenu
                y: moreButton.height + 6
                x: moreButton.width - width
                padding: 6
                background: Rectangle {
                    implicitWidth: 168
                    radius: 10
                    color: "#1C1C21"
                    border.color: Qt.rgba(1, 1, 1, 0.08)
                }
                MenuItem {
                    id: aboutItem
                    objectName: "aboutItem"
                    property string value: "about"
                    text: bar.texts.about
                    height: 38
                    contentItem: Text {
                        textFormat: Text.PlainText
                        text: aboutItem.text
                        color: PcTheme.onSurface
                        font.pixelSize: 14
                        verticalAlignment: Text.AlignVCenter
                        leftPadding: 6
                    }
                    background: Rectangle {
                        radius: 7
                        color: aboutItem.highlighted ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
                    }
                    onTriggered: {
                        if (value === "about")
                            bar.shell.startShowAbout()
                    }
                }
            }
        }
    }

    // 11 to 13.
    ImmWindowButtons {
        id: windowButtons
        layer.enabled: !PcTheme.shaderEffects
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        onCloseClicked: bar.shell.requestClose()
    }
}
