import QtQuick
import Yarlo

// The operator's notices, in order: each with its title in bold (when it has one) and its
// selectable content, separated by thin dividers; the list scrolls when it is long.
ImmDialogFrame {
    id: dialog
    property var args: ({})
    signal finished(var result)

    readonly property var entries: args.announcements || []

    frameWidth: 480
    title: "公告"
    titleIcon: "campaign"
    closeTooltip: "关闭公告"
    onCloseClicked: finished(undefined)

    ImmDialogScroll {
        objectName: "announcementList"
        width: parent.width
        maxHeight: 380
        Repeater {
            model: dialog.entries
            delegate: Column {
                id: entry
                required property var modelData
                required property int index
                objectName: "announcementEntry"
                width: parent.width
                spacing: 0
                Rectangle {
                    objectName: "announcementDivider"
                    visible: entry.index > 0
                    width: parent.width
                    height: 1
                    color: Qt.rgba(1, 1, 1, 0.08)
                }
                Item { visible: entry.index > 0; width: 1; height: 16 }
                Text {
                    textFormat: Text.PlainText
                    objectName: "announcementTitle"
                    visible: entry.modelData.title !== ""
                    width: parent.width
                    bottomPadding: entry.modelData.content !== "" ? 8 : 0
                    text: entry.modelData.title
                    color: PcTheme.onSurface
                    font.pixelSize: 16
                    font.bold: true
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                }
                ImmSelectableText {
                    objectName: "announcementContent"
                    visible: entry.modelData.content !== ""
                    width: parent.width
                    text: entry.modelData.content
                }
                Item { visible: entry.index < dialog.entries.length - 1; width: 1; height: 16 }
            }
        }
    }
}
