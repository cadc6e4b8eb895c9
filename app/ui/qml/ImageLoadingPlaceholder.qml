import QtQuick
import Yarlo

// The loading picture, `size` by `size`, centred on a dark fill.
Rectangle {
    property real size: 48
    color: "#141417"

    AnimatedImage {
        anchors.centerIn: parent
        width: parent.size
        height: parent.size
        source: "qrc:/assets/image_loading.gif"
        fillMode: Image.PreserveAspectFit
        playing: parent.visible
        smooth: true
    }
}
