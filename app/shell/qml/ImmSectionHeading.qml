import QtQuick
import Yarlo

// A section title of the home page.
Text {
    color: PcTheme.onSurface
    font.pixelSize: 20
    font.bold: true
}
