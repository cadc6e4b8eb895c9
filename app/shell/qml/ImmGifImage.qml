import QtQuick
import Yarlo

// The hero's animated picture, scaled to cover, through the image cache. One element runs one
// measured cycle of its GIF and then reports it; the stage builds a fresh one for the next run.
Item {
    id: gif
    property string url: ""
    signal cycleCompleted()

    NetworkMovie {
        id: movie
        objectName: "gifMovie"
        anchors.fill: parent
        source: gif.url
        visible: status === NetworkMovie.Ready
    }
    ImageLoadingPlaceholder {
        anchors.fill: parent
        visible: movie.status === NetworkMovie.Loading
        size: 92
    }
    ImageLoadFailedPlaceholder {
        anchors.fill: parent
        visible: movie.status === NetworkMovie.Error
        size: 150
    }

    ImmGifImageState {
        id: cycle
        objectName: "gifCycle"
        source: gif.url
        onCycleCompleted: gif.cycleCompleted()
    }
}
