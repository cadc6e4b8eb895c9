import QtQuick
import QtQuick.Window

// Empty top-bar space: dragging moves the window, a double click maximises or restores it.
MouseArea {
    id: area
    property point pressedAt

    acceptedButtons: Qt.LeftButton
    onPressed: function(mouse) { pressedAt = Qt.point(mouse.x, mouse.y) }
    onPositionChanged: function(mouse) {
        if (!pressed)
            return
        // A real drag, not the first half of a double click.
        if (Math.abs(mouse.x - pressedAt.x) + Math.abs(mouse.y - pressedAt.y) > 3 && Window.window)
            Window.window.startSystemMove()
    }
    onDoubleClicked: {
        const w = Window.window
        if (!w)
            return
        if (w.visibility === Window.Maximized)
            w.showNormal()
        else
            w.showMaximized()
    }
}
