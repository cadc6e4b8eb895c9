import QtQuick
import Yarlo

// A small label in dimmed white on translucent black.
Rectangle {
    id: badge
    property string text: ""
    property real maxWidth: 120

    implicitWidth: Math.min(maxWidth, label.implicitWidth + 12)
    implicitHeight: label.implicitHeight + 4
    width: implicitWidth
    height: implicitHeight
    radius: 4
    color: Qt.rgba(0, 0, 0, 0.62)

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        width: Math.min(implicitWidth, badge.maxWidth - 12)
        text: badge.text
        color: Qt.rgba(1, 1, 1, 0.82)
        font.pixelSize: 11
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
