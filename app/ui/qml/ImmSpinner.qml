import QtQuick
import QtQuick.Shapes
import Yarlo

// The accent-coloured busy circle.
Item {
    id: spinner
    property real size: 36
    property real lineWidth: Math.max(2.5, size / 11)
    property color color: PcTheme.accent
    property bool running: visible

    implicitWidth: size
    implicitHeight: size

    Shape {
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            fillColor: "transparent"
            strokeColor: Qt.rgba(1, 1, 1, 0.10)
            strokeWidth: spinner.lineWidth
            PathAngleArc {
                centerX: spinner.size / 2; centerY: spinner.size / 2
                radiusX: (spinner.size - spinner.lineWidth) / 2
                radiusY: radiusX
                startAngle: 0; sweepAngle: 360
            }
        }
        ShapePath {
            fillColor: "transparent"
            strokeColor: spinner.color
            strokeWidth: spinner.lineWidth
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: spinner.size / 2; centerY: spinner.size / 2
                radiusX: (spinner.size - spinner.lineWidth) / 2
                radiusY: radiusX
                startAngle: -90; sweepAngle: 100
            }
        }
        RotationAnimator on rotation {
            from: 0; to: 360
            duration: 900
            loops: Animation.Infinite
            running: spinner.running
        }
    }
}
