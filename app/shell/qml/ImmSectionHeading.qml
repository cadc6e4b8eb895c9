import QtQuick
import Yarlo

// A section title of the home page.
Text {
    textFormat: Text.PlainText
    color: PcTheme.onSurface
    font.pixelSize: 20
    font.bold: true
}
