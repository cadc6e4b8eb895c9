import QtQuick
import Yarlo

// A soft dark glow around a rounded box (the box's own geometry): a blurred glow where the scene
// renderer has shaders, thin rounded rings fading outwards where it has not.
Item {
    id: glow
    property real glowRadius: 10
    property real spread: 0.1
    property real cornerRadius: glowRadius
    property color color: Qt.rgba(0, 0, 0, 0.7)

    // The blurred glow comes by address, not by type, so that a window drawn without shaders
    // never loads the effects module (whose shader compiler alone sets up 7 MB as it loads, on
    // the way to the first frame). It reads what it draws from this loader, its parent.
    Loader {
        readonly property real glowRadius: glow.glowRadius
        readonly property real spread: glow.spread
        readonly property real cornerRadius: glow.cornerRadius
        readonly property color color: glow.color
        anchors.fill: parent
        active: PcTheme.shaderEffects
        source: "ImmGlowShader.qml"
    }
    readonly property int rings: 10
    // The rings, drawn once into one picture: each ring is a dozen fills of the painter, and a
    // glow that fades in and out (or moves with what it surrounds) would draw them all again in
    // every frame. The picture spans the rings, which stand outside the box. Made only while the
    // glow shows: the software renderer walks every item in the window with each frame, shown
    // or not.
    Loader {
        active: !PcTheme.shaderEffects && glow.visible && glow.opacity > 0
        x: -glow.glowRadius
        y: -glow.glowRadius
        width: glow.width + 2 * glow.glowRadius
        height: glow.height + 2 * glow.glowRadius
        sourceComponent: ringBox
    }
    Component {
        id: ringBox
        Item {
            layer.enabled: true
            Repeater {
                model: glow.rings
                Rectangle {
                    required property int index
                    readonly property real band: glow.glowRadius / glow.rings
                    readonly property real grow: band * (index + 1)
                    readonly property real fade: 1 - (index + 0.5) / glow.rings
                    x: glow.glowRadius - grow
                    y: glow.glowRadius - grow
                    width: glow.width + 2 * grow
                    height: glow.height + 2 * grow
                    radius: Math.max(0, glow.cornerRadius - glow.glowRadius) + grow
                    color: "transparent"
                    border.width: band
                    border.color: Qt.rgba(glow.color.r, glow.color.g, glow.color.b,
                                          glow.color.a * 0.8 * fade * fade)
                }
            }
        }
    }
}
