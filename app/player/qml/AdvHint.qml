import QtQuick
import Yarlo

// The player's short message: a small dark box near the top, over everything.
Rectangle {
    id: hint
    objectName: "playerHint"
    property string text: ""

    visible: text !== ""
    width: Math.min(label.implicitWidth + 36, parent ? parent.width - 40 : 600)
    height: label.implicitHeight + 20
    radius: 10
    color: Qt.rgba(0.05, 0.05, 0.06, 0.86)
    border.color: Qt.rgba(1, 1, 1, 0.1)
    Text {
        textFormat: Text.PlainText
        id: label
        objectName: "playerHintText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, hint.width - 36)
        text: hint.text
        color: "#FFFFFF"
        font.pixelSize: 14
        elide: Text.ElideRight
    }
}
