import QtQuick
import QtQuick.Controls.Basic
import Yarlo

// ImmToolTip's popup, loaded by ImmToolTip (its parent, `host`), which says what it shows and
// where. An item around the popup: a Loader holds items only, and the popup stands in its
// parent's coordinates, which this item shares with the Loader.
Item {
    id: popup
    readonly property Item host: parent

    ToolTip {
        id: tip
        objectName: "toolTip"
        x: popup.host.beside ? popup.host.width + 4 : (popup.host.width - width) / 2
        y: popup.host.beside ? (popup.host.height - height) / 2
                             : popup.host.below ? popup.host.height + 4 : -height - 3
        // Set rather than bound, so that a suppressed tip leaves without its fade: the exit
        // transition has to be gone before the tip closes.
        readonly property bool wanted: popup.host.shown && !popup.host.suppressed
        function place() {
            exit = popup.host.suppressed ? null : fadeOut
            visible = wanted
        }
        onWantedChanged: place()
        Component.onCompleted: place()
        text: popup.host.text
        delay: 450
        timeout: 4000
        padding: 0
        topPadding: 6
        bottomPadding: 6
        leftPadding: 10
        rightPadding: 10
        contentItem: Text {
            textFormat: Text.PlainText
            text: tip.text
            color: PcTheme.onSurface
            font.pixelSize: 12
        }
        background: Rectangle {
            color: "#26262C"
            radius: 6
            border.color: Qt.rgba(1, 1, 1, 0.08)
        }
        enter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120 }
        }
        readonly property Transition fadeOut: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 }
        }
        exit: fadeOut
    }
}
