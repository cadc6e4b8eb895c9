import QtQuick
import Yarlo

// The application's name (bold, at most two lines), its version and its slogan.
ImmDialogFrame {
    id: dialog
    property var args: ({})
    signal finished(var result)

    frameWidth: 420
    title: args.appName || ""
    titleLines: 2
    closeTooltip: "关闭"
    onCloseClicked: finished(undefined)

    Column {
        width: parent.width
        spacing: 14
        Text {
            textFormat: Text.PlainText
            objectName: "aboutVersion"
            width: parent.width
            text: dialog.args.appVersion || ""
            color: PcTheme.onSurfaceFaint
            font.pixelSize: 12
            elide: Text.ElideRight
        }
        Text {
            textFormat: Text.PlainText
            objectName: "aboutSlogan"
            width: parent.width
            text: dialog.args.appSlogan || ""
            color: PcTheme.onSurface
            font.pixelSize: 15
            lineHeight: 1.2
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }
    }
}
