import QtQuick
import Yarlo

// The failure picture, `size` by `size`, centred on a dark fill.
Rectangle {
    property real size: 48
    color: "#141417"

    Image {
        anchors.centerIn: parent
        width: parent.size
        height: parent.size
        source: "image://asset/image_load_failed.png"
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
