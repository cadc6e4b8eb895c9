import QtQuick
import Yarlo

// The category picker: one chip per category of the backend's list, in order; a tap closes the
// dialog with that category. The category on screen is marked.
ImmDialogFrame {
    id: dialog
    property var args: ({})
    property var pcState: null
    property var shell: null
    signal finished(var result)

    // Texts of this dialog.
    readonly property QtObject texts: QtObject {
        readonly property string title: "选择分类"
        readonly property string close: "关闭"
        readonly property string none: "后端暂未返回分类"
    }

    readonly property var categories: args.categories || []
    readonly property var current: shell && pcState && shell.page === ImmPage.Category
                                   ? pcState.selectedCategory : null

    // The chips' labels, one per category, by the shell's own naming rule.
    readonly property var labels: args.labels || []
    function idOf(category) {
        if (!category)
            return ""
        const id = category.id !== undefined && category.id !== null ? category.id : category.type_id
        return id === undefined || id === null ? "" : String(id)
    }

    frameWidth: 460
    title: texts.title
    titleIcon: "filter_list"
    closeTooltip: texts.close
    onCloseClicked: finished(undefined)

    Column {
        width: parent.width
        ImmDialogScroll {
            width: parent.width
            maxHeight: 340
            visible: dialog.categories.length > 0
            Flow {
                objectName: "categoryChips"
                width: parent.width
                spacing: 10
                bottomPadding: 2
                Repeater {
                    model: dialog.categories.length
                    delegate: Rectangle {
                        id: chip
                        required property int index
                        readonly property var category: dialog.categories[index] || ({})
                        readonly property bool current: dialog.current !== null
                            && dialog.idOf(dialog.current) !== ""
                            && dialog.idOf(dialog.current) === dialog.idOf(category)
                        readonly property bool hovered: mouse.containsMouse
                        readonly property string label: dialog.labels[index] || ""
                        objectName: "categoryChip_" + index
                        width: chipText.implicitWidth + 32
                        height: 36
                        radius: 18
                        color: current ? (hovered ? PcTheme.accentHover : PcTheme.accent)
                                       : mouse.pressed ? Qt.rgba(1, 1, 1, 0.16)
                                       : hovered ? Qt.rgba(1, 1, 1, 0.11) : Qt.rgba(1, 1, 1, 0.055)
                        border.color: current ? "transparent"
                                              : Qt.rgba(1, 1, 1, hovered ? 0.2 : 0.08)
                        scale: mouse.pressed ? 0.96 : 1
                        Behavior on color { ColorAnimation { duration: 130 } }
                        Behavior on scale { NumberAnimation { duration: 90 } }
                        Accessible.role: Accessible.Button
                        Accessible.name: chipText.text
                        Text {
                            id: chipText
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: chip.label
                            color: chip.current || chip.hovered ? "#FFFFFF" : PcTheme.onSurface
                            font.pixelSize: 14
                            font.bold: chip.current
                        }
                        MouseArea {
                            id: mouse
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: dialog.finished(chip.category)
                        }
                    }
                }
            }
        }

        Text {
            textFormat: Text.PlainText
            objectName: "noCategories"
            visible: dialog.categories.length === 0
            width: parent.width
            height: 48
            verticalAlignment: Text.AlignVCenter
            text: dialog.texts.none
            color: PcTheme.onSurfaceFaint
            font.pixelSize: 14
        }
    }
}
