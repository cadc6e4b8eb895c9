import QtQuick
import QtQuick.Window
import Yarlo

// The one top-level window of either role. C++ sizes, titles and shows it, then attaches the
// role's root screen once start-up has finished.
//
// Until then (the main window waits for its start-up requests, with a slow backend for up to
// their time-outs) it shows no content, only what says the program is starting and lets the
// user handle the window: the logo with a quiet progress indicator, a top strip that moves the
// window and a close button. There is no shell yet to ask before closing, so closing ends the
// process at once.
Window {
    id: window
    color: "transparent"
    flags: Qt.Window | Qt.FramelessWindowHint
    visible: false

    // Texts of this screen.
    readonly property QtObject texts: QtObject {
        readonly property string close: "关闭"
    }

    function attach(url, properties) {
        content.setSource(url, properties)
    }

    readonly property Item root: content.item
    readonly property bool starting: content.status !== Loader.Ready

    Rectangle {
        anchors.fill: parent
        color: PcTheme.background
        visible: window.starting
    }

    Item {
        id: startup
        objectName: "startupScreen"
        anchors.fill: parent
        visible: window.starting

        ImmDragArea {
            objectName: "startupDragStrip"
            width: parent.width
            height: 66
        }
        Column {
            anchors.centerIn: parent
            spacing: 26
            Rectangle {
                objectName: "startupLogo"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 72
                height: 72
                radius: 20
                color: PcTheme.accent
                ImmIcon {
                    anchors.centerIn: parent
                    name: "local_fire_department"
                    size: 46
                    color: "#FFFFFF"
                }
            }
            ImmSpinner {
                objectName: "startupSpinner"
                anchors.horizontalCenter: parent.horizontalCenter
                size: 22
                color: Qt.rgba(1, 1, 1, 0.42)
                running: startup.visible
            }
        }
        // Where the main window's own close button will stand.
        ImmWindowButton {
            objectName: "startupClose"
            anchors.right: parent.right
            anchors.rightMargin: 10
            y: (66 - height) / 2
            icon: "close"
            tooltip: window.texts.close
            tooltipBelow: true
            isClose: true
            onClicked: window.close()
        }
    }

    Loader {
        id: content
        objectName: "rootLoader"
        anchors.fill: parent
        focus: true
    }
}
