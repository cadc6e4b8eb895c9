import QtQuick
import Yarlo

// Placeholder until the dialog's own content is built: the frame with its title.
ImmDialogFrame {
    id: dialog
    property var args: ({})
    signal finished(var result)
    frameWidth: 420
    title: args.appName || ""
    closeTooltip: "关闭"
    onCloseClicked: finished(undefined)
    Item { width: 1; height: 40 }
}
