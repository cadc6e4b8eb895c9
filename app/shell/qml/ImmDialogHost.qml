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

    // The open requests by id. A dialog that opens or closes adds or removes its own layer
    // only: rebuilding every layer would reset the dialogs underneath (their input, their
    // scroll position).
    ListModel { id: layers }
    // Each open request as it was asked, by id; filled in place so that no layer re-reads it.
    readonly property var opened: ({})
    function sync() {
        const requests = host.presenter ? host.presenter.requests : []
        const open = {}
        for (let i = 0; i < requests.length; ++i)
            open[requests[i].id] = requests[i]
        let closed = false
        for (let i = layers.count - 1; i >= 0; --i) {
            const id = layers.get(i).requestId
            if (!(id in open)) {
                layers.remove(i)
                delete host.opened[id]
                closed = true
            }
        }
        for (let i = 0; i < requests.length; ++i) {
            const id = requests[i].id
            if (!(id in host.opened)) {
                host.opened[id] = requests[i]
                layers.append({ requestId: id })
            }
        }
        // The dialog now on top takes the keys again (Escape closes it).
        if (closed && stack.count > 0)
            stack.itemAt(stack.count - 1).forceActiveFocus()
    }
    onPresenterChanged: sync()
    Connections {
        target: host.presenter
        function onChanged() { host.sync() }
    }

    Repeater {
        id: stack
        model: layers
        delegate: FocusScope {
            id: layer
            required property int requestId
            readonly property var modelData: host.opened[requestId]
            readonly property bool dismissible: modelData.dismissible
            objectName: "dialog_" + modelData.kind
            width: host.width
            height: host.height
            focus: true
            Component.onCompleted: forceActiveFocus()
            Keys.onEscapePressed: if (layer.dismissible) host.presenter.complete(layer.requestId)

            Rectangle {
                id: backdrop
                anchors.fill: parent
                color: Qt.rgba(0, 0, 0, 0.62)
                opacity: 0
                NumberAnimation on opacity { from: 0; to: 1; duration: 160 }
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
                anchors.centerIn: parent
                source: "qrc:/Yarlo/" + layer.modelData.kind + ".qml"
                scale: 0.96
                opacity: 0
                NumberAnimation on opacity { from: 0; to: 1; duration: 180; easing.type: Easing.OutCubic }
                NumberAnimation on scale { from: 0.96; to: 1; duration: 180; easing.type: Easing.OutCubic }
                onLoaded: {
                    item.args = layer.modelData.args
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
