import QtQuick
import Qt5Compat.GraphicalEffects
import Yarlo

// A soft dark glow around a rounded box (the box's own geometry): a blurred glow where the scene
// renderer has shaders, thin rounded rings fading outwards where it has not.
Item {
    id: glow
    property real glowRadius: 10
    property real spread: 0.1
    property real cornerRadius: glowRadius
    property color color: Qt.rgba(0, 0, 0, 0.7)

    Loader {
        anchors.fill: parent
        active: PcTheme.shaderEffects
        sourceComponent: RectangularGlow {
            glowRadius: glow.glowRadius
            spread: glow.spread
            cornerRadius: glow.cornerRadius
            color: glow.color
        }
    }
    readonly property int rings: 10
    Repeater {
        model: PcTheme.shaderEffects ? 0 : glow.rings
        Rectangle {
            required property int index
            readonly property real band: glow.glowRadius / glow.rings
            readonly property real grow: band * (index + 1)
            readonly property real fade: 1 - (index + 0.5) / glow.rings
            x: -grow
            y: -grow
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
