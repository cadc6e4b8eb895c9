import QtQuick
import Yarlo

// What runs underneath an element, blurred: the part of `source` this item covers, `origin`
// being this item's top-left corner in the source's coordinates. The software renderer has no
// blur: it draws that part at an eighth of its size and scales it back up smoothly.
//
// Only the part that lies inside the source is sampled. A layer's pixels outside its item are
// never painted by the software renderer: they keep whatever the memory held (a block of noise
// that stays until the layer is made anew).
//
// With `refreshMs` above zero the sample is taken again that often (and whenever the sampled
// part moves) instead of with every frame of the source: under a playing preview a live sample
// would draw the backdrop once more per video frame, and a blur this soft shows a change no
// faster anyway.
Item {
    id: backdrop
    property Item source: null
    property point origin: Qt.point(0, 0)
    property int refreshMs: 0

    readonly property real shownLeft: Math.max(0, -origin.x)
    readonly property real shownTop: Math.max(0, -origin.y)
    readonly property real shownWidth: source
        ? Math.max(0, Math.min(width, source.width - origin.x) - shownLeft) : 0
    readonly property real shownHeight: source
        ? Math.max(0, Math.min(height, source.height - origin.y) - shownTop) : 0
    readonly property rect sampled: Qt.rect(origin.x + shownLeft, origin.y + shownTop,
                                            shownWidth, shownHeight)

    Loader {
        objectName: "backdropSample"
        x: backdrop.shownLeft
        y: backdrop.shownTop
        width: backdrop.shownWidth
        height: backdrop.shownHeight
        active: backdrop.source !== null && width >= 1 && height >= 1
        sourceComponent: PcTheme.shaderEffects ? shaderBlur : scaledBlur
    }
    Component {
        id: shaderBlur
        // By address, not by type, so that a window drawn without shaders never loads the
        // effects module (whose shader compiler alone sets up 7 MB as it loads, on the way to the
        // first frame). The blur reads what to sample from this loader, its parent.
        Loader {
            readonly property Item sampledItem: backdrop.source
            readonly property rect sampledRect: backdrop.sampled
            readonly property int refreshMs: backdrop.refreshMs
            source: "ImmBackdropShaderBlur.qml"
        }
    }
    Component {
        id: scaledBlur
        ShaderEffectSource {
            id: scaled
            sourceItem: backdrop.source
            sourceRect: backdrop.sampled
            textureSize: Qt.size(Math.max(1, Math.ceil(width / 8)), Math.max(1, Math.ceil(height / 8)))
            smooth: true
            live: backdrop.refreshMs <= 0
            onSourceRectChanged: scheduleUpdate()
            onSourceItemChanged: scheduleUpdate()
            Timer {
                interval: Math.max(1, backdrop.refreshMs)
                running: backdrop.refreshMs > 0
                repeat: true
                onTriggered: scaled.scheduleUpdate()
            }
        }
    }
}
