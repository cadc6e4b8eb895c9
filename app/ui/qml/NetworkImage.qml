import QtQuick
import QtQuick.Window
import Yarlo

// A picture from an address through the window's one image cache. Empty address: the failure
// picture at once; loading: the loading picture; failure: the failure picture.
Item {
    id: root
    property string url: ""
    property int fillMode: Image.PreserveAspectCrop
    property alias status: image.status
    property alias horizontalAlignment: image.horizontalAlignment
    // The placeholders' picture size follows the box unless set.
    property real placeholderSize: Math.max(18, Math.min(56, Math.min(width, height) * 0.32))
    property bool showPlaceholders: true
    // The picture fades in when it arrives, unless what holds it fades it in itself.
    property bool fadeIn: true

    readonly property bool failed: url.trim() === "" || image.status === Image.Error

    // Decoded in steps of 64 pixels, so resizing the window does not decode every poster anew.
    function bucket(v) { return Math.max(64, Math.ceil(v * Screen.devicePixelRatio / 64) * 64) }

    Image {
        id: image
        anchors.fill: parent
        source: UiImages.source(root.url)
        asynchronous: true
        cache: true
        fillMode: root.fillMode
        smooth: true
        sourceSize: root.fillMode === Image.PreserveAspectCrop
                    ? Qt.size(root.bucket(root.width), root.bucket(root.height))
                    : Qt.size(root.bucket(root.width), 0)
        opacity: status === Image.Ready ? 1 : 0
        Behavior on opacity {
            enabled: root.fadeIn
            NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
        }
    }

    // Made only while shown: most pictures arrive soon and keep no placeholder behind them (the
    // loading one is a moving picture of its own).
    Loader {
        anchors.fill: parent
        active: root.showPlaceholders && (root.failed || image.status !== Image.Ready)
        sourceComponent: root.failed ? failedPlaceholder : loadingPlaceholder
    }
    Component {
        id: loadingPlaceholder
        ImageLoadingPlaceholder { size: root.placeholderSize }
    }
    Component {
        id: failedPlaceholder
        ImageLoadFailedPlaceholder { size: root.placeholderSize }
    }
}
