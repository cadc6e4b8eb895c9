import QtQuick
import Yarlo

// Shows one dialog per open request of the presenter, newest on top, each over a darkening
// backdrop. A click on the backdrop (or Escape) closes a dismissible dialog without a result.
Item {
    id: host
    objectName: "dialogHost"
    property var presenter: null
    property var shell: null
    property var pcState: null

    // One layer per open request: a dialog that opens or closes adds or removes its own layer
    // only, so the dialogs underneath keep their input and scroll position.
    Repeater {
        id: stack
        model: host.presenter
        // The dialog now on top takes the keys again (Escape closes it).
        onItemRemoved: Qt.callLater(function() {
            if (stack.count > 0)
                stack.itemAt(stack.count - 1).forceActiveFocus()
        })
        delegate: FocusScope {
            id: layer
            required property int requestId
            required property string component
            required property var args
            required property bool dismissible
            required property real backdropOpacity
            required property bool fillsWindow
            objectName: "dialog_" + component
            width: host.width
            height: host.height
            focus: true
            Component.onCompleted: forceActiveFocus()
            Keys.onEscapePressed: if (layer.dismissible) host.presenter.complete(layer.requestId)

            Rectangle {
                id: backdrop
                anchors.fill: parent
                color: Qt.rgba(0, 0, 0, layer.backdropOpacity)
                opacity: layer.fillsWindow ? 1 : 0
                NumberAnimation on opacity {
                    running: !layer.fillsWindow
                    from: 0; to: 1; duration: 160
                }
            }
            MouseArea {
                objectName: "dialogBackdrop"
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.AllButtons
                onWheel: function(wheel) { wheel.accepted = true }
                onClicked: if (layer.dismissible) host.presenter.complete(layer.requestId)
            }
            Loader {
                id: dialog
                // A window-filling dialog (the in-window player) has neither margins nor an
                // opening animation.
                anchors.centerIn: layer.fillsWindow ? undefined : parent
                anchors.fill: layer.fillsWindow ? parent : undefined
                source: "qrc:/Yarlo/" + layer.component + ".qml"
                scale: layer.fillsWindow ? 1 : 0.96
                opacity: layer.fillsWindow ? 1 : 0
                NumberAnimation on opacity {
                    running: !layer.fillsWindow
                    from: 0; to: 1; duration: 180; easing.type: Easing.OutCubic
                }
                NumberAnimation on scale {
                    running: !layer.fillsWindow
                    from: 0.96; to: 1; duration: 180; easing.type: Easing.OutCubic
                }
                onLoaded: {
                    item.args = layer.args
                    if (item.hasOwnProperty("shell"))
                        item.shell = host.shell
                    if (item.hasOwnProperty("pcState"))
                        item.pcState = host.pcState
                }
                Connections {
                    target: dialog.item
                    ignoreUnknownSignals: true
                    function onFinished(result) { host.presenter.complete(layer.requestId, result) }
                }
            }
        }
    }
}
