import QtQuick
import Yarlo

// A question with two answers: cancel closes with false, the highlighted confirm with true.
ImmDialogFrame {
    id: dialog
    property var args: ({})
    signal finished(var result)

    frameWidth: 400
    title: args.title || ""
    onCloseClicked: finished(undefined)

    Column {
        width: parent.width
        spacing: 26
        Text {
            textFormat: Text.PlainText
            objectName: "confirmText"
            width: parent.width
            text: dialog.args.text || ""
            color: PcTheme.onSurfaceMuted
            font.pixelSize: 15
            wrapMode: Text.Wrap
        }
        Row {
            anchors.right: parent.right
            spacing: 10
            ImmDialogButton {
                objectName: "confirmCancel"
                text: dialog.args.cancelText || ""
                onClicked: dialog.finished(false)
            }
            ImmDialogButton {
                objectName: "confirmAccept"
                text: dialog.args.confirmText || ""
                highlighted: true
                onClicked: dialog.finished(true)
            }
        }
    }
}
