import QtQuick
import Yarlo

// The rail's logo when none is configured: an accent square with a flame and the name.
Item {
    id: logo
    property string appName: ""
    implicitHeight: 34

    Rectangle {
        id: mark
        width: 30
        height: 30
        radius: 8
        anchors.verticalCenter: parent.verticalCenter
        color: PcTheme.accent
        ImmIcon {
            anchors.centerIn: parent
            name: "local_fire_department"
            size: 20
            color: "#FFFFFF"
        }
    }

    Text {
        textFormat: Text.PlainText
        anchors.left: mark.right
        anchors.leftMargin: 9
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: ImmRules.withoutPc(logo.appName)
        color: PcTheme.onSurface
        font.pixelSize: 16
        font.bold: true
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
