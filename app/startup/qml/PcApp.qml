import QtQuick
import Yarlo

// Root screen of the main window: the shell over the application state.
Rectangle {
    id: app
    objectName: "pcApp"
    color: PcTheme.background
    property var state: null

    ImmersivePcShell {
        anchors.fill: parent
        pcState: app.state
    }
}
