import QtQuick
import QtQuick.Controls.Basic
import Yarlo

// The dark tooltip of the main window. It is made the first time it is to be shown: the
// window holds a few hundred buttons and cards, and a popup for each would cost start-up time
// and memory for tips nobody hovers. Once made it stays, so it fades out as it fades in. It
// stands above its parent, centred, `below` it (controls at the top of a window, where a tip
// above would be pushed over the control), or `beside` it on the right. A `suppressed` tip goes
// at once, without fading: the popup it belongs to (a menu) is opening where it stands.
Loader {
    id: host
    property string text: ""
    property bool shown: false
    property bool beside: false
    property bool below: false
    property bool suppressed: false
    property bool made: false

    anchors.fill: parent
    active: shown || made
    onLoaded: made = true
    // An item around the popup: a Loader holds items only, and the popup stands in its
    // parent's coordinates, which this item shares with the Loader.
    sourceComponent: Item {
        ToolTip {
            id: tip
            objectName: "toolTip"
            x: host.beside ? host.width + 4 : (host.width - width) / 2
            y: host.beside ? (host.height - height) / 2 : host.below ? host.height + 4 : -height - 3
            // Set rather than bound, so that a suppressed tip leaves without its fade: the exit
            // transition has to be gone before the tip closes.
            readonly property bool wanted: host.shown && !host.suppressed
            function place() {
                exit = host.suppressed ? null : fadeOut
                visible = wanted
            }
            onWantedChanged: place()
            Component.onCompleted: place()
            text: host.text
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
}
