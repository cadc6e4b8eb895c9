import QtQuick
import Yarlo

// The player screen inside the main window (a development run): it fills the window and ends
// only through the player's own close and back buttons.
Item {
    id: dialog
    objectName: "playerDialog"
    property var args: ({})
    signal finished(var result)

    AdvancedPlayerWindow {
        anchors.fill: parent
        args: dialog.args.playerArgs
        onLeave: dialog.finished(undefined)
    }
}
