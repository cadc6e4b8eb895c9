import QtQuick
import Yarlo

// Clips its children to a rounded rectangle. Over a plain backdrop (`backdrop` set to its
// colour) the corners are simply painted over, which costs nothing; elsewhere the content goes
// through a mask (the software renderer, which has none, clips to the plain rectangle).
Item {
    id: rounded
    property real radius: 10
    property color backdrop: "transparent"
    default property alias content: inner.data

    readonly property bool masked: backdrop.a === 0
    // The corner radius it actually shows: outlines drawn around the content follow it.
    readonly property real shownRadius: masked && !PcTheme.shaderEffects ? 0 : radius

    // The mask comes by address, not by type, so that a window drawn without shaders never
    // loads the effects module (whose shader compiler alone sets up 7 MB as it loads, on the way
    // to the first frame). It takes the corner radius from the item beside which the layer
    // makes it.
    readonly property Component maskEffect: masked && PcTheme.shaderEffects
        ? Qt.createComponent("ImmRoundedMask.qml") : null

    Item {
        id: inner
        readonly property real radius: rounded.radius
        anchors.fill: parent
        clip: rounded.masked && !PcTheme.shaderEffects
        layer.enabled: rounded.masked && PcTheme.shaderEffects
        layer.smooth: true
        layer.effect: rounded.maskEffect
    }
    // A frame in the backdrop's colour whose inner edge is the rounded rectangle.
    Rectangle {
        visible: !rounded.masked
        readonly property real band: rounded.radius
        x: -band
        y: -band
        width: rounded.width + 2 * band
        height: rounded.height + 2 * band
        radius: rounded.radius + band
        color: "transparent"
        border.width: band
        border.color: rounded.backdrop
        antialiasing: true
    }
}
