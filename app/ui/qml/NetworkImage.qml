import QtQuick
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
    // Decoded at the box's own size, enlarged if it must be, so that it is drawn pixel for pixel
    // (for a picture drawn again with every frame of something moving over or through it). The
    // size follows the box once it has held still for a moment: a window being resized would
    // otherwise decode it anew with every step.
    property bool exactSize: false

    readonly property bool failed: url.trim() === "" || image.status === Image.Error

    // Decoded in steps of 64 of the box's units, so resizing the window does not decode every
    // poster anew. The image multiplies a provider's source size by the window's pixel ratio.
    function bucket(v) { return Math.max(64, Math.ceil(v / 64) * 64) }
    // In the box's own units too.
    readonly property size boxSize: Qt.size(Math.max(1, Math.ceil(width)), Math.max(1, Math.ceil(height)))
    // The size asked for: the box's, at once until a picture has shown.
    property size exactSourceSize: Qt.size(0, 0)
    function followBox() {
        if (!exactSize
                || (exactSourceSize.width === boxSize.width && exactSourceSize.height === boxSize.height))
            return
        // The image lets go of its picture as soon as it asks for another: the one it showed
        // stays (scaled) until the new one is in.
        if (image.status === Image.Ready) {
            // The size first: the held picture is then found in the cache, not fetched.
            heldSourceSize = exactSourceSize
            heldSource = image.source
        }
        exactSourceSize = boxSize
        // The new size was in the cache: nothing to wait for.
        if (image.status === Image.Ready && image.opacity >= 1)
            letGo()
    }
    property url heldSource: ""
    property size heldSourceSize: Qt.size(0, 0)
    function letGo() {
        heldSource = ""
        heldSourceSize = Qt.size(0, 0)
    }
    // Not while the bindings are first set: the image's own, reading boxSize, would see this
    // change under it.
    property bool completed: false
    onBoxSizeChanged: if (completed && exactSize) image.status === Image.Ready ? settle.restart() : followBox()
    Component.onCompleted: {
        completed = true
        followBox()
    }
    Timer {
        id: settle
        interval: 300
        onTriggered: root.followBox()
    }

    Image {
        id: held
        anchors.fill: parent
        visible: source != ""
        source: root.heldSource
        sourceSize: root.heldSourceSize
        asynchronous: true
        cache: true
        fillMode: root.fillMode
        smooth: true
    }
    Image {
        id: image
        anchors.fill: parent
        source: root.exactSize && root.exactSourceSize.width <= 0 ? ""
                : UiImages.source(root.url, root.exactSize)
        asynchronous: true
        cache: true
        fillMode: root.fillMode
        // Smoothing a picture drawn pixel for pixel changes nothing but the painter's way: the
        // software renderer then blends it through its general (and threaded) path.
        smooth: !root.exactSize || root.exactSourceSize.width !== root.boxSize.width
                || root.exactSourceSize.height !== root.boxSize.height
        sourceSize: root.exactSize ? root.exactSourceSize
                    : root.fillMode === Image.PreserveAspectCrop
                    ? Qt.size(root.bucket(root.width), root.bucket(root.height))
                    : Qt.size(root.bucket(root.width), 0)
        opacity: status === Image.Ready ? 1 : 0
        onOpacityChanged: if (opacity >= 1) root.letGo()
        onStatusChanged: {
            if (status === Image.Error || status === Image.Null
                    || (status === Image.Ready && opacity >= 1))
                root.letGo()
        }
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
                && !(held.visible && held.status === Image.Ready)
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
