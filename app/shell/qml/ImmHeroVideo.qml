import QtQuick
import Yarlo

// The hero's preview video, scaled to cover, without controls. (The video surface comes with
// the media work; until then the still picture stays.)
Item {
    property var player: null
    readonly property int framesRendered: 0
}
