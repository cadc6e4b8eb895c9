import QtQuick
import Yarlo

// Placeholder until the dialog's own content is built: the frame with its title.
ImmDialogFrame {
    id: dialog
    property var args: ({})
    signal finished(var result)
    frameWidth: 460
    title: "发现 PC 新版本 " + (args.upgrade ? args.upgrade.version : "")
    showClose: !(args.upgrade && args.upgrade.force)
    onCloseClicked: finished(undefined)
    Item { width: 1; height: 40 }
}
