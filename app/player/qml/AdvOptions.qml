import QtQuick
import Yarlo

// The choices of a side panel, one row each ({label, note, selected}), divided by thin lines.
Column {
    id: options
    property var model: []
    signal chosen(int index)

    width: parent ? parent.width : 0
    Repeater {
        model: options.model
        Column {
            required property int index
            required property var modelData
            width: options.width
            Rectangle {
                visible: index > 0
                width: parent.width
                height: 1
                color: Qt.rgba(1, 1, 1, 0.06)
            }
            AdvOption {
                objectName: "option" + index
                label: modelData.label
                note: modelData.note
                selected: modelData.selected
                onChosen: options.chosen(index)
            }
        }
    }
}
