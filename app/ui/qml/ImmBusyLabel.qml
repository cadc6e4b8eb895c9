import QtQuick
import Yarlo

// The panel of the preparing-playback layer.
Rectangle {
    id: panel
    property string text: ""
    implicitWidth: row.implicitWidth + 48
    implicitHeight: 64
    radius: 14
    color: "#1A1A1F"
    border.color: Qt.rgba(1, 1, 1, 0.08)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 14
        ImmSpinner { size: 26; anchors.verticalCenter: parent.verticalCenter }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: panel.text
            color: PcTheme.onSurface
            font.pixelSize: 15
        }
    }
}
