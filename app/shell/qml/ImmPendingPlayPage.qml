import QtQuick
import Yarlo

// What asking to play shows until the player launch is built in: the title and the way back.
Rectangle {
    id: page
    objectName: "pendingPlayPage"
    property var vod
    signal back()
    color: PcTheme.background
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; hoverEnabled: true }
    ImmPlaceholderPage {
        anchors.fill: parent
        title: page.vod ? page.vod.name : ""
        icon: "play_circle"
        onBack: page.back()
    }
}
