import QtQuick
import QtQuick.Controls.Basic
import Yarlo

// A setting that is on or off, with its title and a line that says what it does.
Item {
    id: setting
    property string title: ""
    property string subtitle: ""
    property bool checked: false
    signal toggled(bool checked)

    width: parent ? parent.width : 0
    height: Math.max(48, texts.implicitHeight + 12)

    Column {
        id: texts
        anchors.left: parent.left
        anchors.right: knob.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: setting.title
            color: PcTheme.onSurface
            font.pixelSize: 15
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            visible: setting.subtitle !== ""
            text: setting.subtitle
            color: PcTheme.onSurfaceFaint
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }
    Switch {
        id: knob
        objectName: setting.objectName + "Switch"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        checked: setting.checked
        onToggled: setting.toggled(checked)
        indicator: Rectangle {
            implicitWidth: 44
            implicitHeight: 24
            x: knob.leftPadding
            y: parent.height / 2 - height / 2
            radius: 12
            color: knob.checked ? PcTheme.accent : Qt.rgba(1, 1, 1, 0.16)
            Behavior on color { ColorAnimation { duration: 140 } }
            Rectangle {
                x: knob.checked ? parent.width - width - 3 : 3
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                radius: 9
                color: "#FFFFFF"
                Behavior on x { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
            }
        }
    }
}
