import QtQuick
import Yarlo

// The player's top bar: back, the title in a stretch that moves the window when dragged, and
// the window buttons, over a shade that fades downwards.
Item {
    id: bar
    objectName: "playerTop"
    property string title: ""
    signal back()
    signal closeClicked()
    signal fitClicked()

    readonly property QtObject texts: QtObject {
        readonly property string back: "返回"
        readonly property string fit: "画面比例"
    }

    height: 68

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.78) }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0) }
        }
    }

    Row {
        id: leading
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        ImmWindowButton {
            objectName: "playerBack"
            icon: "arrow_back"
            iconSize: 22
            tooltip: bar.texts.back
            onClicked: bar.back()
        }
    }

    ImmDragArea {
        objectName: "playerTitleDrag"
        anchors.left: leading.right
        anchors.leftMargin: 8
        anchors.right: windowButtons.left
        anchors.rightMargin: 12
        height: parent.height
        Text {
            textFormat: Text.PlainText
            objectName: "playerTitle"
            anchors.fill: parent
            verticalAlignment: Text.AlignVCenter
            text: bar.title
            color: "#FFFFFF"
            font.pixelSize: 17
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
    }

    Row {
        id: windowButtons
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        AdvTextAction {
            objectName: "playerFit"
            anchors.verticalCenter: parent.verticalCenter
            text: bar.texts.fit
            onClicked: bar.fitClicked()
        }
        Item { width: 8; height: 1 }
        ImmWindowButtons {
            objectName: "playerWindowButtons"
            anchors.verticalCenter: parent.verticalCenter
            onCloseClicked: bar.closeClicked()
        }
    }
}
