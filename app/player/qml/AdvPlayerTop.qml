import QtQuick
import QtQuick.Window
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
        readonly property string minimise: "最小化"
        readonly property string maximise: "最大化 / 还原"
        readonly property string close: "关闭"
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
        ImmWindowButton {
            objectName: "playerMinimise"
            icon: "remove"
            tooltip: bar.texts.minimise
            onClicked: if (bar.Window.window) bar.Window.window.showMinimized()
        }
        ImmWindowButton {
            objectName: "playerMaximise"
            icon: "crop_square"
            iconSize: 16
            tooltip: bar.texts.maximise
            onClicked: {
                const w = bar.Window.window
                if (!w)
                    return
                if (w.visibility === Window.Maximized)
                    w.showNormal()
                else
                    w.showMaximized()
            }
        }
        ImmWindowButton {
            objectName: "playerClose"
            icon: "close"
            tooltip: bar.texts.close
            isClose: true
            onClicked: bar.closeClicked()
        }
    }
}
