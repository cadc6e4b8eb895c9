import QtQuick
import Yarlo
import "ImmIcons.js" as Icons

// One Material icon glyph, sized in pixels.
Text {
    textFormat: Text.PlainText
    property string name: ""
    property real size: 20

    text: Icons.glyph(name)
    // The compiled-in Material Icons under a name of its own (ui/icon_font.h).
    font.family: "Kestrova Icons"
    font.pixelSize: size
    color: PcTheme.onSurface
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    width: size
    height: size
    renderType: Text.QtRendering
}
