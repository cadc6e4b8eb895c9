import QtQuick
import QtQuick.Controls.Basic
import Yarlo

// The progress slider: 0 .. the duration in milliseconds (at least 1). While dragged it seeks on
// every change; otherwise it follows the position.
Slider {
    id: slider
    property real positionMs: 0
    property real durationMs: 0
    signal seekRequested(real ms)

    from: 0
    to: Math.max(1, durationMs)
    live: true
    hoverEnabled: true
    // Follows the player unless the viewer holds it.
    Binding on value {
        when: !slider.pressed
        value: Math.max(0, Math.min(slider.positionMs, slider.to))
        restoreMode: Binding.RestoreNone
    }
    onMoved: if (pressed) seekRequested(Math.round(value))

    implicitHeight: 24
    background: Rectangle {
        x: slider.leftPadding
        y: slider.topPadding + slider.availableHeight / 2 - height / 2
        width: slider.availableWidth
        height: slider.hovered || slider.pressed ? 5 : 3
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.22)
        Behavior on height { NumberAnimation { duration: 100 } }
        Rectangle {
            width: slider.visualPosition * parent.width
            height: parent.height
            radius: parent.radius
            color: PcTheme.accent
        }
    }
    handle: Rectangle {
        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
        y: slider.topPadding + slider.availableHeight / 2 - height / 2
        width: slider.hovered || slider.pressed ? 14 : 10
        height: width
        radius: width / 2
        color: "#FFFFFF"
        border.color: PcTheme.accent
        border.width: 2
        Behavior on width { NumberAnimation { duration: 100 } }
    }
}
