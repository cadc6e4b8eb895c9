import QtQuick
import Yarlo

// One title's background in the hero: the still picture, with the preview video or the GIF over
// it while the stage's media runs. A background that is fading out shows its still only.
Item {
    id: box
    objectName: "heroBackground"
    property var vod: null
    property bool live: false
    property var media: null
    // The still has loaded (or failed for good): the box can be faded in without a dark gap.
    readonly property bool pictureReady: still.status === Image.Ready || still.failed

    // The stage's media belongs to its current title; a box of another title shows its still.
    readonly property bool mediaOn: live && media !== null && media.showMedia && vod !== null
                                    && media.hasVod && media.vod.id === vod.id
    // The preview's surface is there as soon as the stage has a player for this title, so the
    // engine opens straight into it; the still stays over it until it shows a picture of its
    // own, and between runs of the video.
    readonly property bool videoOn: live && media !== null && media.player !== null
                                    && vod !== null && media.hasVod && media.vod.id === vod.id
    readonly property bool gifOn: mediaOn && !videoOn && vod !== null && vod.heroGifUrl !== ""

    // Behind a still that has not come or a video without a picture yet. A still or a picture
    // covers it: through a fade it would be blended again under them in every frame.
    Rectangle {
        anchors.fill: parent
        color: "#000000"
        visible: !(still.visible && still.status === Image.Ready)
                 && !(box.videoOn && box.videoShowing)
    }
    NetworkImage {
        id: still
        objectName: "heroStill"
        anchors.fill: parent
        url: box.vod ? box.vod.slide : ""
        // Drawn again with every frame of a fade and while the video opens over it: pixel for
        // pixel, not scaled each time.
        exactSize: true
        placeholderSize: 64
        // The stage fades the whole box in once the picture is there; a fade of its own inside
        // would let the black behind it show through.
        fadeIn: false
        // Over the video, until the video shows a picture of its own.
        z: 1
        visible: !(box.mediaOn && box.videoOn && box.videoShowing) && !box.gifOn
    }
    // A new video surface draws black until the engine has decoded a frame for it, and those
    // black frames count as drawn: the still gives way only to a frame drawn once the playback
    // has moved on from where the surface found it.
    readonly property real videoPosition: videoOn && media.player ? media.player.positionMs : 0
    // Where the playback stood when the surface came (-1: no surface).
    property real videoFrom: -1
    property bool videoMoved: false
    property bool videoShowing: false
    // Each run of the video (after the still between runs too) gives way to the still only
    // once it drew a picture of this run.
    onMediaOnChanged: {
        videoFrom = video.active ? videoPosition : -1
        videoMoved = false
        videoShowing = false
    }
    onVideoPositionChanged: {
        if (videoFrom >= 0 && videoPosition > 0 && videoPosition !== videoFrom)
            videoMoved = true
    }
    Loader {
        id: video
        objectName: "heroVideo"
        anchors.fill: parent
        active: box.videoOn
        // Under a still that covers it the software renderer still has the surface take the
        // engine's frames (its first one lets the still go) but does not draw it: through a fade
        // the still is not opaque, and the surface would be blended with it in every frame. An
        // OpenGL scene renders the surface as part of drawing it, so the first frame would then
        // hang on how it treats what it does not draw; there the blend costs next to nothing.
        opacity: !PcTheme.shaderEffects && still.visible && still.status === Image.Ready ? 0 : 1
        source: "qrc:/Yarlo/ImmHeroVideo.qml"
        onActiveChanged: {
            box.videoFrom = active ? box.videoPosition : -1
            box.videoMoved = false
            box.videoShowing = false
        }
        onLoaded: item.player = Qt.binding(function() { return box.media.player })
    }
    Connections {
        target: video.item
        function onFrameRendered() {
            if (box.videoMoved)
                box.videoShowing = true
        }
    }
    Loader {
        id: gif
        anchors.fill: parent
        active: box.gifOn
        sourceComponent: ImmGifImage {
            objectName: box.media.gifIdentity
            url: box.vod.heroGifUrl
            onCycleCompleted: box.media.showPosterBetweenMedia(box.media.mediaKey)
        }
    }
}
