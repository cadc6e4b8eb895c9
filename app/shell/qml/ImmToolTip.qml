import QtQuick
import QtQuick.Controls.Basic
import Yarlo

// The dark tooltip of the main window.
ToolTip {
    id: tip
    delay: 450
    timeout: 4000
    padding: 0
    topPadding: 6
    bottomPadding: 6
    leftPadding: 10
    rightPadding: 10
    contentItem: Text {
        text: tip.text
        color: PcTheme.onSurface
        font.pixelSize: 12
    }
    background: Rectangle {
        color: "#26262C"
        radius: 6
        border.color: Qt.rgba(1, 1, 1, 0.08)
    }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 } }
}
