import QtQuick
import Yarlo

// Read-only text of a dialog that the mouse can select (and the keyboard copy).
TextEdit {
    readOnly: true
    selectByMouse: true
    persistentSelection: false
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.PlainText
    color: PcTheme.onSurfaceMuted
    selectionColor: Qt.rgba(0.94, 0.29, 0.21, 0.45)
    selectedTextColor: "#FFFFFF"
    font.pixelSize: 14
    // Keeps the caret out of sight: nothing here is typed.
    cursorDelegate: Item {}
}
