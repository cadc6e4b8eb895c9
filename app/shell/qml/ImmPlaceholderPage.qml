import QtQuick
import Yarlo

// A page whose content is not built in yet: its title and the way back.
Item {
    id: page
    property string title: ""
    property string icon: "video_library"
    property real topInset: 66
    signal back()

    Row {
        x: 28
        y: page.topInset + 10
        spacing: 12
        ImmBackButton {
            objectName: "backButton"
            anchors.verticalCenter: parent.verticalCenter
            onClicked: page.back()
        }
        Text {
            objectName: "pageTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: page.title
            color: PcTheme.onSurface
            font.pixelSize: 24
            font.bold: true
        }
    }
    ImmIcon {
        anchors.centerIn: parent
        name: page.icon
        size: 96
        color: Qt.rgba(1, 1, 1, 0.06)
    }
}
