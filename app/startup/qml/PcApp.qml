import QtQuick
import Yarlo

// Root screen of the main window.
Rectangle {
    id: app
    objectName: "pcApp"
    color: PcTheme.background
    property var state: null
}
