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
    readonly property bool videoOn: mediaOn && media.player !== null
    readonly property bool gifOn: mediaOn && !videoOn && vod !== null && vod.heroGifUrl !== ""

    Rectangle {
        anchors.fill: parent
        color: "#000000"
    }
    NetworkImage {
        id: still
        objectName: "heroStill"
        anchors.fill: parent
        url: box.vod ? box.vod.slide : ""
        placeholderSize: 64
        // Stays underneath until the first video frame covers it.
        visible: !(box.videoOn && video.item && video.item.framesRendered > 0) && !box.gifOn
    }
    Loader {
        id: video
        objectName: "heroVideo"
        anchors.fill: parent
        active: box.videoOn
        source: "qrc:/Yarlo/ImmHeroVideo.qml"
        onLoaded: item.player = Qt.binding(function() { return box.media.player })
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
