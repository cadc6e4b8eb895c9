import QtQuick
import Yarlo

// A top-bar button: an icon, and a label shown beside it or as its tooltip.
Rectangle {
    id: button
    property string icon: ""
    property string label: ""
    property bool showLabel: false
    property real iconSize: 21
    // Where the tooltip stands, and whether it must not show (its own menu is open).
    property bool tooltipBelow: false
    property bool tooltipSuppressed: false
    signal clicked()

    readonly property bool hovered: mouse.containsMouse

    implicitHeight: 38
    implicitWidth: showLabel ? Math.ceil(row.implicitWidth) + 26 : 38
    radius: height / 2
    color: mouse.pressed ? Qt.rgba(1, 1, 1, 0.16)
                         : hovered ? Qt.rgba(1, 1, 1, 0.10) : (showLabel ? Qt.rgba(1, 1, 1, 0.05) : "transparent")
    border.color: showLabel ? Qt.rgba(1, 1, 1, hovered ? 0.16 : 0.09) : "transparent"
    Behavior on color { ColorAnimation { duration: 140 } }

    Accessible.role: Accessible.Button
    Accessible.name: label

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        ImmIcon {
            name: button.icon
            size: button.iconSize
            anchors.verticalCenter: parent.verticalCenter
            color: button.hovered ? PcTheme.onSurface : PcTheme.onSurfaceMuted
            Behavior on color { ColorAnimation { duration: 140 } }
        }
        Text {
            textFormat: Text.PlainText
            visible: button.showLabel
            text: button.label
            anchors.verticalCenter: parent.verticalCenter
            color: button.hovered ? PcTheme.onSurface : PcTheme.onSurfaceMuted
            font.pixelSize: 14
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }

    ImmToolTip {
        shown: !button.showLabel && button.hovered && button.label !== ""
        below: button.tooltipBelow
        suppressed: button.tooltipSuppressed
        text: button.label
    }
}
