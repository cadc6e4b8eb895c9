import QtQuick
import Yarlo

// The offer of a new version. Closes with true (update now) or false (later); the frame's close
// symbol and a click beside it close without an answer, which the shell takes as later. A forced
// upgrade has neither: its only way out is the update button.
ImmDialogFrame {
    id: dialog
    property var args: ({})
    signal finished(var result)

    readonly property var upgrade: args.upgrade
    readonly property bool forced: !!(upgrade && upgrade.force)
    readonly property string versionCode: upgrade ? upgrade.versionCode : ""

    frameWidth: 480
    title: "发现 PC 新版本 " + (upgrade ? upgrade.version : "")
    titleIcon: "system_update"
    showClose: !forced
    onCloseClicked: finished(undefined)

    Column {
        width: parent.width
        spacing: 0

        Text {
            textFormat: Text.PlainText
            objectName: "upgradeVersionCode"
            visible: dialog.versionCode !== ""
            width: parent.width
            bottomPadding: 12
            text: "版本 Code：" + dialog.versionCode
            color: PcTheme.onSurfaceFaint
            font.pixelSize: 13
            elide: Text.ElideRight
        }

        Rectangle {
            width: parent.width
            height: notesArea.height + 28
            radius: 10
            color: Qt.rgba(1, 1, 1, 0.035)
            border.color: Qt.rgba(1, 1, 1, 0.06)
            ImmDialogScroll {
                id: notesArea
                objectName: "upgradeNotesArea"
                x: 16
                y: 14
                width: parent.width - 24
                maxHeight: 240
                fadeColor: "#1E1E22"
                ImmSelectableText {
                    objectName: "upgradeNotes"
                    width: parent.width
                    text: dialog.upgrade ? dialog.upgrade.notes : ""
                    color: PcTheme.onSurface
                    font.pixelSize: 14
                }
            }
        }

        Item { width: 1; height: 22 }

        Row {
            anchors.right: parent.right
            spacing: 10
            ImmDialogButton {
                objectName: "upgradeLater"
                visible: !dialog.forced
                flat: true
                text: "稍后更新"
                onClicked: dialog.finished(false)
            }
            ImmDialogButton {
                objectName: "upgradeNow"
                highlighted: true
                icon: "open_in_new"
                text: dialog.forced ? "立即更新后继续使用" : "立即更新"
                onClicked: dialog.finished(true)
            }
        }
    }
}
