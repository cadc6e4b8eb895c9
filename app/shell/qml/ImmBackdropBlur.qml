import QtQuick
import Qt5Compat.GraphicalEffects
import Yarlo

// What runs underneath an element, blurred: the part of `source` this item covers, `origin`
// being this item's top-left corner in the source's coordinates. The software renderer has no
// blur: it draws that part at an eighth of its size and scales it back up smoothly.
//
// Only the part that lies inside the source is sampled. A layer's pixels outside its item are
// never painted by the software renderer: they keep whatever the memory held (a block of noise
// that stays until the layer is made anew).
Item {
    id: backdrop
    property Item source: null
    property point origin: Qt.point(0, 0)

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
        Item {
            ShaderEffectSource {
                id: behind
                anchors.fill: parent
                sourceItem: backdrop.source
                sourceRect: backdrop.sampled
                live: true
                visible: false
            }
            FastBlur {
                anchors.fill: parent
                source: behind
                radius: 48
            }
        }
    }
    Component {
        id: scaledBlur
        ShaderEffectSource {
            sourceItem: backdrop.source
            sourceRect: backdrop.sampled
            textureSize: Qt.size(Math.max(1, Math.ceil(width / 8)), Math.max(1, Math.ceil(height / 8)))
            smooth: true
            live: true
        }
    }
}
