import QtQuick
import QtQuick.Controls.Basic
import Yarlo

// The source choice of the details column: one entry per source with its episode count; the
// closed selector shows the chosen source's name. Choosing another source reports its index.
Item {
    id: dropdown
    objectName: "sourceDropdown"
    // Each source as {name, episodeCount}.
    property var sources: []
    property int currentIndex: 0
    signal changed(int index)

    readonly property QtObject texts: QtObject {
        readonly property string none: "暂无可用播放源"
        readonly property string episodes: " 集"
    }

    readonly property int shownIndex: sources.length === 0
        ? -1 : Math.max(0, Math.min(currentIndex, sources.length - 1))

    implicitHeight: 42

    Text {
        textFormat: Text.PlainText
        objectName: "sourceDropdownEmpty"
        visible: dropdown.sources.length === 0
        anchors.verticalCenter: parent.verticalCenter
        text: dropdown.texts.none
        color: PcTheme.onSurfaceFaint
        font.pixelSize: 14
    }

    ComboBox {
        id: box
        objectName: "sourceDropdownBox"
        visible: dropdown.sources.length > 0
        anchors.fill: parent
        model: dropdown.sources
        currentIndex: dropdown.shownIndex
        textRole: "name"
        onActivated: function(index) {
            if (index !== dropdown.shownIndex)
                dropdown.changed(index)
            // The shown choice follows the player, not the click.
            currentIndex = Qt.binding(function() { return dropdown.shownIndex })
        }

        background: Rectangle {
            radius: 10
            color: box.hovered ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(1, 1, 1, 0.06)
            border.color: box.popup.visible ? PcTheme.accent : Qt.rgba(1, 1, 1, 0.1)
        }
        contentItem: Text {
            textFormat: Text.PlainText
            leftPadding: 14
            rightPadding: 36
            verticalAlignment: Text.AlignVCenter
            text: box.displayText
            color: PcTheme.onSurface
            font.pixelSize: 14
            elide: Text.ElideRight
        }
        indicator: ImmIcon {
            x: box.width - width - 10
            anchors.verticalCenter: parent.verticalCenter
            name: "arrow_drop_down"
            size: 22
            color: PcTheme.onSurfaceMuted
        }
        delegate: ItemDelegate {
            id: entry
            required property int index
            required property var modelData
            width: box.width
            height: 40
            highlighted: box.highlightedIndex === index
            background: Rectangle {
                color: entry.highlighted ? Qt.rgba(1, 1, 1, 0.1) : "transparent"
                radius: 8
            }
            contentItem: Item {
                Text {
                    textFormat: Text.PlainText
                    anchors.left: parent.left
                    anchors.right: count.left
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.modelData.name
                    color: entry.index === dropdown.shownIndex ? PcTheme.accent : PcTheme.onSurface
                    font.pixelSize: 14
                    elide: Text.ElideRight
                }
                Text {
                    textFormat: Text.PlainText
                    id: count
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.modelData.episodeCount + dropdown.texts.episodes
                    color: PcTheme.onSurfaceFaint
                    font.pixelSize: 12
                }
            }
        }
        popup: Popup {
            y: box.height + 4
            width: box.width
            implicitHeight: Math.min(contentItem.implicitHeight + 12, 320)
            padding: 6
            background: Rectangle {
                radius: 12
                color: "#1C1C20"
                border.color: Qt.rgba(1, 1, 1, 0.1)
            }
            contentItem: ListView {
                clip: true
                implicitHeight: contentHeight
                model: box.popup.visible ? box.delegateModel : null
                currentIndex: box.highlightedIndex
            }
        }
    }
}
