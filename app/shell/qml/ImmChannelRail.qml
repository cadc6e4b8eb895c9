import QtQuick
import Yarlo

// The channel rail: logo, then one entry per rail channel. Its background blurs and darkens
// whatever runs underneath (the home page).
Item {
    id: rail
    objectName: "channelRail"
    property var shell: null
    property var pcState: null
    property Item blurSource: null
    property bool blurActive: false
    // Where the rail's top edge stands in blurSource's coordinates.
    property real blurTop: 0
    // Where the scene is drawn in software, each fresh sample draws the rail's whole picture
    // again and brings a few frames of the window's own, some fifth of what the home page costs
    // with four a second. Under the rail lies the darkest part of the hero's shade, and the tint
    // darkens it again, so what shows through is a few per cent of the picture's brightness:
    // once a second is as good to the eye there.
    readonly property int blurRefreshMs: PcTheme.shaderEffects ? 250 : 1000
    // The hero's video runs under the rail: without a picture of its own the software renderer
    // would draw the rail again (the blur scaled up, the shade, every entry) with each video
    // frame. As one picture it is drawn anew only when the rail itself changes.
    layer.enabled: !PcTheme.shaderEffects

    readonly property string logoUrl: pcState ? pcState.logoUrl : ""
    readonly property string appName: pcState ? pcState.appName : ""

    // What runs under the rail, blurred.
    ImmBackdropBlur {
        objectName: "railBackdrop"
        anchors.fill: parent
        visible: rail.blurActive
        source: rail.blurActive ? rail.blurSource : null
        origin: Qt.point(0, rail.blurTop)
        // Now and then (and when the page scrolls): the hero's preview changes what lies
        // under the rail with every video frame.
        refreshMs: rail.blurRefreshMs
    }
    Rectangle {
        anchors.fill: parent
        color: rail.blurActive ? Qt.rgba(0.03, 0.03, 0.035, 0.66) : "#0B0B0D"
    }
    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Qt.rgba(1, 1, 1, 0.06)
    }
    // The rail takes its clicks; nothing below it reacts.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: function(w) { w.accepted = true } }

    Item {
        id: logoArea
        objectName: "railLogo"
        x: 18
        y: 16
        width: parent.width - 30
        height: 36

        NetworkImage {
            anchors.fill: parent
            visible: rail.logoUrl !== ""
            url: rail.logoUrl
            fillMode: Image.PreserveAspectFit
            horizontalAlignment: Image.AlignLeft
            placeholderSize: 24
        }
        ImmFallbackLogo {
            anchors.fill: parent
            visible: rail.logoUrl === ""
            appName: rail.appName
        }
    }

    ListView {
        id: list
        objectName: "railList"
        anchors.top: logoArea.bottom
        anchors.topMargin: 26
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: parent.width
        clip: true
        spacing: 4
        boundsBehavior: Flickable.StopAtBounds
        model: rail.shell ? rail.shell.railChannels : []

        delegate: Item {
            id: entry
            objectName: "railEntry_" + index
            required property int index
            required property string modelData
            readonly property bool current: rail.shell && rail.shell.channelIndex === index
            readonly property bool hovered: mouse.containsMouse
            width: list.width
            height: 44

            Rectangle {
                x: 10
                width: parent.width - 20
                height: parent.height
                radius: 10
                color: entry.current ? Qt.rgba(1, 1, 1, 0.085)
                                     : entry.hovered ? Qt.rgba(1, 1, 1, 0.045) : "transparent"
                Behavior on color { ColorAnimation { duration: 160 } }
            }
            Rectangle {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 3
                height: entry.current ? 20 : 0
                radius: 1.5
                color: PcTheme.accent
                Behavior on height { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
            }
            ImmIcon {
                id: icon
                x: 26
                anchors.verticalCenter: parent.verticalCenter
                name: ImmRules.channelIcon(entry.modelData)
                size: 20
                color: entry.current ? PcTheme.accent
                                     : entry.hovered ? PcTheme.onSurface : PcTheme.onSurfaceFaint
                Behavior on color { ColorAnimation { duration: 160 } }
            }
            Text {
                textFormat: Text.PlainText
                anchors.left: icon.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: entry.modelData
                color: entry.current ? "#FFFFFF"
                                     : entry.hovered ? PcTheme.onSurface : PcTheme.onSurfaceMuted
                font.pixelSize: 15
                font.bold: entry.current
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            MouseArea {
                id: mouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: rail.shell.startSelectChannel(entry.index)
            }
            onHoveredChanged: {
                if (hovered)
                    rail.hoveredEntry = entry
                else if (rail.hoveredEntry === entry)
                    rail.hoveredEntry = null
            }
        }
    }

    // An entry's tooltip: its name in full over the entry itself, after the usual pause. Beside
    // the rail it would stand over the page (the filter panel, the first cards) the pointer is
    // heading for; over its own entry it hides nothing, and being no popup it lets the clicks
    // through. Only a name too long for the rail reaches past it.
    property Item hoveredEntry: null
    property Item tipEntry: null
    onHoveredEntryChanged: {
        tipEntry = null
        if (hoveredEntry)
            tipDelay.restart()
        else
            tipDelay.stop()
    }
    Timer {
        id: tipDelay
        interval: 450
        onTriggered: rail.tipEntry = rail.hoveredEntry
    }
    Rectangle {
        id: tip
        objectName: "railTip"
        readonly property Item entry: rail.tipEntry
        readonly property real entryY: entry ? entry.mapToItem(rail, 0, 0).y : 0
        visible: entry !== null
        // The text stands where the entry's own does.
        x: 48
        y: entryY + (entry ? (entry.height - height) / 2 : 0)
        width: tipText.implicitWidth + 20
        height: 30
        radius: 6
        color: "#26262C"
        border.color: Qt.rgba(1, 1, 1, 0.08)
        Text {
            id: tipText
            textFormat: Text.PlainText
            objectName: "railTipText"
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            text: tip.entry ? tip.entry.modelData : ""
            color: "#FFFFFF"
            font.pixelSize: 15
            font.bold: tip.entry ? tip.entry.current : false
        }
    }
}
