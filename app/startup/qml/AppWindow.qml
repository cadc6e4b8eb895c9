import QtQuick
import QtQuick.Window
import Yarlo

// The one top-level window of either role. C++ sizes, titles and shows it, then attaches the
// role's root screen once start-up has finished.
Window {
    id: window
    color: "transparent"
    flags: Qt.Window | Qt.FramelessWindowHint
    visible: false

    function attach(url, properties) {
        content.setSource(url, properties)
    }

    readonly property Item root: content.item

    Rectangle {
        anchors.fill: parent
        color: PcTheme.background
        visible: content.status !== Loader.Ready
    }

    Loader {
        id: content
        objectName: "rootLoader"
        anchors.fill: parent
        focus: true
    }
}
