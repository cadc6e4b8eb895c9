import QtQuick
import Yarlo

// The frame of the main window's own dialogs: a dark rounded panel with a shadow, a header with
// the title and a close icon (closes without a result), a divider, then the content.
Item {
    id: frame
    property string title: ""
    property real frameWidth: 420
    property string closeTooltip: ""
    property bool showClose: true
    // An optional symbol before the title, and how many lines a long title may take before it
    // is cut with an ellipsis.
    property string titleIcon: ""
    property color titleIconColor: PcTheme.accent
    property int titleLines: 1
    default property alias content: body.data
    signal closeClicked()

    width: frameWidth
    height: panel.height

    ImmGlow {
        anchors.fill: panel
        glowRadius: 28
        spread: 0.05
        cornerRadius: panel.radius + glowRadius
        color: Qt.rgba(0, 0, 0, 0.65)
    }

    Rectangle {
        id: panel
        width: parent.width
        // The body keeps the same margin below it as at its sides.
        height: body.y + body.height + 22
        radius: 16
        color: "#17171B"
        border.color: Qt.rgba(1, 1, 1, 0.07)

        // Clicks on the panel never reach the backdrop behind it.
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

        Item {
            id: header
            x: 22
            y: 12
            width: parent.width - 44
            height: Math.max(44, titleText.height + 16)
            ImmIcon {
                id: titleSymbol
                objectName: "dialogTitleIcon"
                visible: frame.titleIcon !== ""
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                name: frame.titleIcon
                size: 22
                color: frame.titleIconColor
            }
            Text {
                id: titleText
                textFormat: Text.PlainText
                objectName: "dialogTitle"
                anchors.left: titleSymbol.visible ? titleSymbol.right : parent.left
                anchors.leftMargin: titleSymbol.visible ? 10 : 0
                anchors.right: closeButton.visible ? closeButton.left : parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: frame.title
                color: PcTheme.onSurface
                font.pixelSize: 18
                font.bold: true
                lineHeight: 1.15
                wrapMode: frame.titleLines > 1 ? Text.WrapAtWordBoundaryOrAnywhere : Text.NoWrap
                maximumLineCount: frame.titleLines
                elide: Text.ElideRight
            }
            ImmWindowButton {
                id: closeButton
                objectName: "dialogClose"
                visible: frame.showClose
                anchors.right: parent.right
                anchors.rightMargin: -10
                anchors.verticalCenter: parent.verticalCenter
                icon: "close"
                tooltip: frame.closeTooltip
                onClicked: frame.closeClicked()
            }
        }
        Rectangle {
            id: divider
            anchors.top: header.bottom
            anchors.topMargin: 4
            x: 0
            width: parent.width
            height: 1
            color: Qt.rgba(1, 1, 1, 0.07)
        }
        Item {
            id: body
            anchors.top: divider.bottom
            anchors.topMargin: 18
            x: 22
            width: parent.width - 44
            height: childrenRect.height
        }
    }
}
