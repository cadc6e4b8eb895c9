import QtQuick
import QtQuick.Controls.Basic
import Yarlo

// A slider of the side panels: a thin track filled with the accent colour up to the value.
Slider {
    id: slider
    live: true
    hoverEnabled: true
    implicitHeight: 28
    background: Rectangle {
        x: slider.leftPadding
        y: slider.topPadding + slider.availableHeight / 2 - height / 2
        width: slider.availableWidth
        height: 4
        radius: 2
        color: Qt.rgba(1, 1, 1, 0.16)
        Rectangle {
            width: slider.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: PcTheme.accent
        }
    }
    handle: Rectangle {
        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
        y: slider.topPadding + slider.availableHeight / 2 - height / 2
        width: slider.pressed || slider.hovered ? 18 : 16
        height: width
        radius: width / 2
        color: "#FFFFFF"
        border.color: PcTheme.accent
        border.width: 2
        Behavior on width { NumberAnimation { duration: 100 } }
    }
}
