import QtQuick
import Yarlo

// The strip of hero posters: the current one lit, a click picks a title, a double click picks
// and plays it.
ListView {
    id: strip
    objectName: "posterShelf"
    property var vods: []
    property int currentHero: 0
    signal pick(int index)
    signal pickAndPlay(int index)

    readonly property real posterWidth: 84
    readonly property real posterHeight: 118

    orientation: ListView.Horizontal
    spacing: 12
    height: posterHeight + 30
    // Whole posters only; more than fit scroll.
    property real maxWidth: 600
    readonly property int fitting: Math.max(1, Math.floor((maxWidth + spacing) / (posterWidth + spacing)))
    width: Math.min(contentWidth, fitting * (posterWidth + spacing) - spacing)
    interactive: contentWidth > width
    boundsBehavior: Flickable.DragAndOvershootBounds
    clip: true
    // By position: refreshed details of the same titles still show.
    model: vods.length
    visible: vods.length > 0

    // The lit poster stays in view when the rotation or a pick moves past the visible ones.
    function reveal(animated) {
        if (moving || currentHero < 0 || currentHero >= count)
            return
        const left = originX + currentHero * (posterWidth + spacing)
        const right = left + posterWidth
        let target = contentX
        if (left < contentX)
            target = left
        else if (right > contentX + width)
            target = right - width
        target = Math.max(originX, Math.min(target, originX + Math.max(0, contentWidth - width)))
        if (target === contentX)
            return
        revealAnimation.stop()
        if (animated) {
            revealAnimation.to = target
            revealAnimation.start()
        } else {
            contentX = target
        }
    }
    NumberAnimation {
        id: revealAnimation
        target: strip
        property: "contentX"
        duration: 260
        easing.type: Easing.OutCubic
    }
    onCurrentHeroChanged: reveal(true)
    onWidthChanged: reveal(false)
    onCountChanged: reveal(false)

    delegate: Item {
        id: item
        required property int index
        readonly property var modelData: strip.vods[index]
        objectName: "poster_" + index
        readonly property bool current: index === strip.currentHero
        readonly property bool hovered: mouse.containsMouse
        width: strip.posterWidth
        height: strip.height

        ImmGlow {
            x: 0; y: 2
            width: strip.posterWidth
            height: strip.posterHeight
            glowRadius: 10
            spread: 0.1
            cornerRadius: rounded.shownRadius + glowRadius
            color: Qt.rgba(0, 0, 0, 0.7)
            opacity: item.current ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 180 } }
        }
        Item {
            id: picture
            width: strip.posterWidth
            height: strip.posterHeight
            y: 2
            ImmRoundedClip {
                id: rounded
                anchors.fill: parent
                radius: 8
                NetworkImage {
                    anchors.fill: parent
                    url: item.modelData.cover
                    placeholderSize: 24
                    // Drawn again whenever the strip's picture is (each step of the rotation's
                    // highlight): pixel for pixel, not scaled.
                    exactSize: true
                }
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 34
                    gradient: Gradient {
                        GradientStop { position: 0; color: "transparent" }
                        GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.8) }
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 5
                    text: item.modelData.remarks
                    color: Qt.rgba(1, 1, 1, 0.86)
                    font.pixelSize: 10
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                }
                Rectangle {
                    anchors.fill: parent
                    color: Qt.rgba(0, 0, 0, item.current ? 0 : (item.hovered ? 0.12 : 0.32))
                    Behavior on color { ColorAnimation { duration: 180 } }
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: rounded.shownRadius
                color: "transparent"
                border.width: item.current ? 2 : 1
                border.color: item.current ? "#FFFFFF" : Qt.rgba(1, 1, 1, item.hovered ? 0.3 : 0.14)
                Behavior on border.color { ColorAnimation { duration: 180 } }
            }
        }
        Text {
            textFormat: Text.PlainText
            anchors.top: picture.bottom
            anchors.topMargin: 6
            width: parent.width
            text: item.modelData.name
            color: item.current ? "#FFFFFF" : PcTheme.onSurfaceFaint
            font.pixelSize: 12
            font.bold: item.current
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            Behavior on color { ColorAnimation { duration: 180 } }
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: singleClick.restart()
            onDoubleClicked: {
                singleClick.stop()
                strip.pickAndPlay(item.index)
            }
        }
        // A single click counts once no second click follows.
        Timer {
            id: singleClick
            interval: Qt.styleHints.mouseDoubleClickInterval
            onTriggered: strip.pick(item.index)
        }
    }
}
