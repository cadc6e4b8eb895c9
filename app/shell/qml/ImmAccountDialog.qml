import QtQuick
import Yarlo

// Placeholder until the dialog's own content is built: the frame with its title.
ImmDialogFrame {
    id: dialog
    property var args: ({})
    property var pcState: null
    signal finished(var result)
    frameWidth: 420
    title: "账号中心"
    onCloseClicked: finished(undefined)
    Item { width: 1; height: 40 }
}
