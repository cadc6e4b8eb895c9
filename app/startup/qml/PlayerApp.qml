import QtQuick
import Yarlo

// Root screen of a player window.
Rectangle {
    id: app
    objectName: "playerApp"
    color: PcTheme.background
    property string title: ""
    property string url: ""
}
