import QtQuick
import Qt5Compat.GraphicalEffects

// Clips its children to a rounded rectangle.
Item {
    id: rounded
    property real radius: 10
    default property alias content: inner.data

    Item {
        id: inner
        anchors.fill: parent
        layer.enabled: true
        layer.smooth: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: rounded.width
                height: rounded.height
                radius: rounded.radius
            }
        }
    }
}
