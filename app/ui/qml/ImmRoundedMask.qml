import QtQuick
import Qt5Compat.GraphicalEffects

// ImmRoundedClip's mask where the scene renderer has shaders: the layer of its content through a
// rounded rectangle of the radius of the item the layer puts it beside.
OpacityMask {
    id: mask
    maskSource: Rectangle {
        width: mask.width
        height: mask.height
        radius: mask.parent ? mask.parent.radius : 0
    }
}
