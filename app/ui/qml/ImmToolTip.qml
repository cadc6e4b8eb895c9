import QtQuick
import Yarlo

// The dark tooltip of the main window. It is made the first time it is to be shown: the
// window holds a few hundred buttons and cards, and a popup for each would cost start-up time
// and memory for tips nobody hovers. Once made it stays, so it fades out as it fades in. It
// stands above its parent, centred, `below` it (controls at the top of a window, where a tip
// above would be pushed over the control), or `beside` it on the right. A `suppressed` tip goes
// at once, without fading: the popup it belongs to (a menu) is opening where it stands.
//
// The popup is loaded by address (ImmToolTipPopup), not named as a type, so that a window
// showing none of the toolkit's controls, like the start-up window, does not load them for
// its tips (the controls' modules register some hundreds of types, on the way to the first
// frame).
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
    source: "ImmToolTipPopup.qml"
}
