import QtQuick
import QtQuick.Window
import Yarlo

// Root screen of a player process. Closing the window (its buttons, or Alt+F4 and the task
// bar) hides it at once, saves and leaves through the player's close, then ends the process.
Rectangle {
    id: app
    objectName: "playerApp"
    color: "#000000"
    property playerArgs args
    property bool leaving: false

    AdvancedPlayerWindow {
        id: player
        anchors.fill: parent
        args: app.args
        onLeave: {
            app.leaving = true
            if (app.Window.window)
                app.Window.window.close()
        }
    }

    Connections {
        target: app.Window.window
        function onClosing(close) {
            if (app.leaving)
                return
            close.accepted = false
            app.Window.window.hide()
            player.playerState.startClose()
        }
    }
}
