import QtQuick
import Qt5Compat.GraphicalEffects

// ImmBackdropBlur's blur where the scene renderer has shaders: loaded by a loader of
// ImmBackdropBlur, its parent, which says what to sample (`sampledItem`, `sampledRect`) and how
// often (`refreshMs`, 0 for every frame of the source).
Item {
    id: blur
    readonly property Item holder: parent
    readonly property int refreshMs: holder ? holder.refreshMs : 0

    ShaderEffectSource {
        id: behind
        anchors.fill: parent
        sourceItem: blur.holder ? blur.holder.sampledItem : null
        sourceRect: blur.holder ? blur.holder.sampledRect : Qt.rect(0, 0, 0, 0)
        live: blur.refreshMs <= 0
        visible: false
        onSourceRectChanged: scheduleUpdate()
        onSourceItemChanged: scheduleUpdate()
    }
    Timer {
        interval: Math.max(1, blur.refreshMs)
        running: blur.refreshMs > 0
        repeat: true
        onTriggered: behind.scheduleUpdate()
    }
    FastBlur {
        anchors.fill: parent
        source: behind
        radius: 48
    }
}
