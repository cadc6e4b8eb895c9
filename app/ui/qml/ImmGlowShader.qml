import QtQuick
import Qt5Compat.GraphicalEffects

// ImmGlow's blurred glow, where the scene renderer has shaders: loaded by ImmGlow's loader, its
// parent, whose properties it draws.
RectangularGlow {
    glowRadius: parent ? parent.glowRadius : 0
    spread: parent ? parent.spread : 0
    cornerRadius: parent ? parent.cornerRadius : 0
    color: parent ? parent.color : "transparent"
}
