import QtQuick
import QtQuick.Controls.Basic
import Yarlo

// The category page: heading with the sort orders, the category's own filter rows, and the grid
// of its titles, which loads further pages as it is scrolled near its end.
Item {
    id: page
    objectName: "categoryPage"
    property var shell: null
    property var pcState: null
    property real topInset: 66

    // Texts of this screen.
    readonly property QtObject texts: QtObject {
        readonly property string back: "返回首页"
        readonly property string all: "全部"
        readonly property string noFilters: "当前 CMS 分类没有配置筛选字段"
        readonly property string collapse: "收起筛选"
        readonly property string expand: "展开筛选"
        readonly property string empty: "该条件下暂无内容"
    }

    // The filter panel's highlight colour.
    readonly property color cyan: "#4FD8E8"
    readonly property real sideInset: 28
    readonly property real rightInset: 34
    readonly property real contentWidth: width - sideInset - rightInset
    readonly property var lovedIds: pcState ? pcState.lovedIds : []
    readonly property alias browser: browserState


    ImmCategoryBrowserState {
        id: browserState
        objectName: "categoryState"
        pcState: page.pcState
        shell: page.shell
    }

    // 1. Heading row.
    Item {
        id: header
        x: page.sideInset
        y: page.topInset + 8
        width: page.contentWidth
        height: 44

        ImmBackButton {
            id: back
            objectName: "backButton"
            anchors.verticalCenter: parent.verticalCenter
            label: page.texts.back
            onClicked: page.shell.startBackHome()
        }
        Text {
            id: heading
            textFormat: Text.PlainText
            objectName: "pageTitle"
            anchors.left: back.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            // The sort choices and the count keep their room; a long name gives way.
            width: Math.max(0, Math.min(implicitWidth, count.x - x - sorts.width - 48))
            text: browserState.title
            color: PcTheme.onSurface
            font.pixelSize: 24
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Row {
            id: sorts
            anchors.left: heading.right
            anchors.leftMargin: 22
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Repeater {
                model: browserState.sortChoices
                delegate: ImmSortChoice {
                    required property var modelData
                    objectName: "sort_" + modelData.value
                    text: modelData.label
                    selectedColor: page.cyan
                    selected: browserState.sort === modelData.value
                    onClicked: browserState.startChooseSort(modelData.value)
                }
            }
        }
        Text {
            id: count
            textFormat: Text.PlainText
            objectName: "titleCount"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: browserState.countText
            color: PcTheme.onSurfaceFaint
            font.pixelSize: 13
        }
    }

    // 2. The filter panel.
    Rectangle {
        id: panel
        objectName: "filterPanel"
        x: page.sideInset
        anchors.top: header.bottom
        anchors.topMargin: 12
        width: page.contentWidth
        height: panelColumn.implicitHeight + 12
        radius: 14
        color: Qt.rgba(1, 1, 1, 0.035)
        border.color: Qt.rgba(1, 1, 1, 0.06)
        clip: true
        Behavior on height { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

        Column {
            id: panelColumn
            x: 18
            y: 12
            width: parent.width - 36
            spacing: 6

            Repeater {
                // By position: a tap rebuilds the rows' choices, not the rows.
                model: browserState.filtersExpanded ? browserState.filterRows.length : 0
                delegate: Item {
                    id: filterRow
                    required property int index
                    readonly property var row: browserState.filterRows[index] || ({})
                    objectName: "filterRow_" + (row.key || "")
                    width: panelColumn.width
                    height: Math.max(28, chips.height)
                    Text {
                        textFormat: Text.PlainText
                        objectName: "filterLabel"
                        width: 58
                        height: 28
                        verticalAlignment: Text.AlignVCenter
                        text: filterRow.row.label || ""
                        color: page.cyan
                        font.pixelSize: 14
                        font.bold: true
                        elide: Text.ElideRight
                    }
                    Flow {
                        id: chips
                        x: 66
                        width: parent.width - x
                        spacing: 4
                        ImmFilterChoice {
                            objectName: "filterAll"
                            text: page.texts.all
                            selected: (filterRow.row.selected || "") === ""
                            onClicked: browserState.startChooseFilter(filterRow.row.key, "")
                        }
                        Repeater {
                            // By position too: the chip under the pointer stays (and stays lit).
                            model: (filterRow.row.values || []).length
                            delegate: ImmFilterChoice {
                                required property int index
                                readonly property string value: filterRow.row.values[index] || ""
                                objectName: "filterValue"
                                text: value
                                selected: filterRow.row.selected === value
                                onClicked: browserState.startChooseFilter(filterRow.row.key, value)
                            }
                        }
                    }
                }
            }

            Text {
                textFormat: Text.PlainText
                objectName: "noFilterNote"
                visible: browserState.showNoFilterNote
                width: parent.width
                height: 28
                verticalAlignment: Text.AlignVCenter
                text: page.texts.noFilters
                color: PcTheme.onSurfaceFaint
                font.pixelSize: 12
            }

            Item {
                width: parent.width
                height: 30
                Rectangle {
                    id: toggle
                    objectName: "filterToggle"
                    anchors.centerIn: parent
                    width: toggleRow.implicitWidth + 24
                    height: 28
                    radius: 14
                    color: toggleMouse.pressed ? Qt.rgba(1, 1, 1, 0.12)
                                               : toggleMouse.containsMouse ? Qt.rgba(1, 1, 1, 0.06)
                                                                           : "transparent"
                    Behavior on color { ColorAnimation { duration: 130 } }
                    Accessible.role: Accessible.Button
                    Accessible.name: toggleText.text
                    Row {
                        id: toggleRow
                        anchors.centerIn: parent
                        spacing: 4
                        Text {
                            id: toggleText
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: browserState.filtersExpanded ? page.texts.collapse
                                                               : page.texts.expand
                            color: toggleMouse.containsMouse ? PcTheme.onSurface
                                                             : PcTheme.onSurfaceMuted
                            font.pixelSize: 13
                        }
                        ImmIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: browserState.filtersExpanded ? "expand_less" : "expand_more"
                            size: 18
                            color: toggleText.color
                        }
                    }
                    MouseArea {
                        id: toggleMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: browserState.toggleFilters()
                    }
                }
            }
        }
    }

    // 3. The titles.
    Item {
        id: content
        objectName: "categoryContent"
        anchors.top: panel.bottom
        anchors.topMargin: 10
        anchors.bottom: parent.bottom
        width: page.width

        GridView {
            id: grid
            objectName: "categoryGrid"
            readonly property real gap: 18
            readonly property int columns: browserState.columns(page.contentWidth)
            readonly property real cardWidth: (page.contentWidth + gap) / columns - gap
            readonly property real cardHeight: cardWidth / browserState.cellRatio()
            readonly property real extentBelow: originY + contentHeight + bottomMargin
                                                - contentY - height
            x: page.sideInset
            width: page.contentWidth + gap
            height: parent.height
            visible: count > 0
            opacity: browserState.busy ? 0.55 : 1
            Behavior on opacity { NumberAnimation { duration: 160 } }
            clip: true
            // Room above the first row for a hovered card to grow into.
            topMargin: 8
            bottomMargin: 28
            cellWidth: cardWidth + gap
            cellHeight: cardHeight + 26
            boundsBehavior: Flickable.DragAndOvershootBounds
            flickableDirection: Flickable.VerticalFlick
            maximumFlickVelocity: 4000
            cacheBuffer: 600
            model: browserState.cells

            // Scrolling by the user only: a new first page moving the view back to the top is
            // not a reason to fetch its second.
            onContentYChanged: if (moving || bar.pressed) browserState.scrolled(extentBelow)
            onVerticalOvershootChanged: if (verticalOvershoot !== 0) browserState.scrolled(extentBelow)
            onContentHeightChanged: Qt.callLater(grid.checkFill)
            onHeightChanged: Qt.callLater(grid.checkFill)
            function checkFill() {
                browserState.contentResized(contentHeight + topMargin + bottomMargin, height)
            }
            Connections {
                target: browserState
                function onChanged() { Qt.callLater(grid.checkFill) }
            }

            delegate: Item {
                id: cell
                required property int index
                required property var vod
                required property bool spinner
                width: grid.cellWidth
                height: grid.cellHeight

                ImmLibraryCard {
                    objectName: "categoryCard"
                    visible: !cell.spinner
                    width: grid.cardWidth
                    height: grid.cardHeight
                    vod: cell.spinner ? null : cell.vod
                    loved: !cell.spinner && ImmRules.isLoved(page.lovedIds, cell.vod)
                    onPlay: page.shell.startPlay(cell.vod)
                    onToggleLove: page.shell.startToggleLove(cell.vod)
                }
                ImmSpinner {
                    objectName: "loadMoreSpinner"
                    visible: cell.spinner
                    x: (grid.cardWidth - width) / 2
                    y: (grid.cardHeight - height) / 2 - 20
                    size: 28
                }
            }

            ScrollBar.vertical: ScrollBar {
                id: bar
                policy: ScrollBar.AsNeeded
                padding: 2
                contentItem: Rectangle {
                    implicitWidth: 5
                    radius: 3
                    // Only a grid that is longer than its view has something to show here.
                    visible: bar.size < 1.0
                    color: Qt.rgba(1, 1, 1, bar.pressed ? 0.42 : bar.hovered ? 0.32
                                                        : bar.active ? 0.24 : 0.14)
                    Behavior on color { ColorAnimation { duration: 150 } }
                }
                background: Item {}
            }
        }

        // A soft edge where cards scroll away under the filter panel.
        Rectangle {
            x: 0
            width: parent.width
            height: 14
            visible: grid.visible && grid.contentY > grid.originY - grid.topMargin + 1
            gradient: Gradient {
                GradientStop { position: 0.0; color: PcTheme.background }
                GradientStop {
                    position: 1.0
                    color: Qt.rgba(PcTheme.background.r, PcTheme.background.g,
                                   PcTheme.background.b, 0)
                }
            }
        }

        Text {
            textFormat: Text.PlainText
            objectName: "emptyText"
            anchors.centerIn: parent
            visible: grid.count === 0 && !browserState.busy
            text: page.texts.empty
            color: PcTheme.onSurfaceFaint
            font.pixelSize: 15
        }
        ImmSpinner {
            anchors.centerIn: parent
            visible: grid.count === 0 && browserState.busy
            size: 34
        }

        // 4. While a load of new conditions runs: a thin accent bar under the content.
        Item {
            id: progress
            objectName: "applyProgress"
            anchors.bottom: parent.bottom
            width: parent.width
            height: 3
            visible: browserState.busy
            clip: true
            Rectangle {
                anchors.fill: parent
                color: Qt.rgba(PcTheme.accent.r, PcTheme.accent.g, PcTheme.accent.b, 0.18)
            }
            Rectangle {
                id: runner
                width: parent.width * 0.3
                height: parent.height
                color: PcTheme.accent
                XAnimator on x {
                    from: -runner.width
                    to: progress.width
                    duration: 1100
                    loops: Animation.Infinite
                    running: progress.visible
                    easing.type: Easing.InOutQuad
                }
            }
        }
    }
}
