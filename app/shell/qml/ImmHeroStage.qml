import QtQuick
import QtQuick.Window
import Yarlo

// The hero stage: one title over the whole width with its moving background, name, facts,
// description and actions, and the strip of all hero posters in the lower right corner.
Item {
    id: stage
    property var vod: null
    property bool hasVod: false
    property var heroVods: []
    property int currentIndex: 0
    readonly property alias backdrop: stack
    property bool loading: false
    property string errorText: ""
    // The ids of the loved titles: each title's heart shows its own state.
    property var lovedIds: []
    // What the rotation shows next (see the slots below).
    property var nextVod: null
    property real topInset: 66
    signal selectIndex(int index)
    signal playVod(var vod)
    // The heart of the title shown (while a picture is on its way, that is the one before).
    signal toggleLove(var vod)
    signal reconnect()

    // Texts of this screen.
    readonly property QtObject texts: QtObject {
        readonly property string empty: "暂无推荐内容"
        readonly property string reconnect: "重新连接"
        readonly property string play: "立即播放"
        readonly property string love: "收藏"
        readonly property string unlove: "取消收藏"
    }

    readonly property bool narrow: ImmRules.narrow(width)
    readonly property rect block: ImmRules.heroTextBlock(width, height)
    readonly property var shownVod: hasVod ? vod : null
    // Typed, so that it only signals a real change of title (a "var" signals every
    // re-evaluation, and each of those would start a fade).
    readonly property real vodId: shownVod ? shownVod.id : -1

    ImmHeroStageState {
        id: media
        objectName: "heroState"
        hasVod: stage.hasVod
        window: stage.Window.window
    }
    Binding {
        target: media
        property: "vod"
        value: stage.vod
        when: stage.vod !== null && stage.vod !== undefined
    }

    // --- the title: background, text and actions, with the 450 ms cross-fade between titles ---
    // Two slots take turns, each a title's background with its text block over it. The back
    // slot holds the title the rotation shows next, so its picture is loaded (and decoded at
    // the stage's size) before the rotation comes to it. When the title changes, the new slot
    // fades in over the old one as soon as its picture is there, and its text with it while the
    // old text fades out: picture and text never belong to two titles.
    property int frontSlot: 0
    // The slot waiting for its picture before it fades in; -1 for none.
    property int incomingSlot: -1
    readonly property Item frontBox: frontSlot === 0 ? slotA : slotB
    readonly property Item backBox: frontSlot === 0 ? slotB : slotA
    readonly property bool fading: fadeA.running || fadeB.running
    function sameTitle(a, b) {
        return a !== null && a !== undefined && b !== null && b !== undefined && a.id === b.id
    }
    function crossFade() {
        if (!frontBox.vod) {
            // Nothing was shown (the start, a reconnect): the title comes in on its own, from
            // the dark, picture and text together.
            backBox.vod = null
            frontBox.vod = shownVod
            frontBox.opacity = 0
            incomingSlot = frontSlot
            if (frontBox.pictureReady)
                startFade()
            else
                pictureWait.restart()
            return
        }
        const back = frontSlot === 0 ? 1 : 0
        const box = back === 1 ? slotB : slotA
        if (!sameTitle(box.vod, shownVod))
            box.vod = shownVod
        incomingSlot = back
        if (box.pictureReady)
            startFade()
        else
            pictureWait.restart()
    }
    function startFade() {
        if (incomingSlot < 0)
            return
        pictureWait.stop()
        frontSlot = incomingSlot
        incomingSlot = -1
        if (frontSlot === 1)
            fadeB.restart()
        else
            fadeA.restart()
    }
    // The next title goes into the back slot once no fade needs it.
    function preloadNext() {
        if (fading || incomingSlot >= 0 || !nextVod || sameTitle(nextVod, frontBox.vod))
            return
        if (!sameTitle(backBox.vod, nextVod))
            backBox.vod = nextVod
    }
    // A picture that takes long to come gets faded in over its placeholder after all.
    property int pictureWaitMs: 1200
    Timer {
        id: pictureWait
        interval: stage.pictureWaitMs
        onTriggered: stage.startFade()
    }
    onVodIdChanged: crossFade()
    onNextVodChanged: preloadNext()
    Component.onCompleted: {
        slotA.vod = shownVod
        preloadNext()
    }
    NumberAnimation {
        id: fadeA
        target: slotA
        property: "opacity"
        from: 0
        to: 1
        duration: 450
        easing.type: Easing.InOutQuad
        onFinished: stage.preloadNext()
    }
    NumberAnimation {
        id: fadeB
        target: slotB
        property: "opacity"
        from: 0
        to: 1
        duration: 450
        easing.type: Easing.InOutQuad
        onFinished: stage.preloadNext()
    }

    // A title's text and actions; only the front one takes clicks and bears the names.
    component TitleBlock: Column {
        id: block
        property var vod: null
        property bool front: false
        readonly property string suffix: front ? "" : "Leaving"
        objectName: "heroText" + suffix
        enabled: front
        x: stage.block.x
        y: stage.block.y
        width: stage.block.width
        spacing: 14
        // Over the video: the software renderer would draw every glyph of the title, facts and
        // description again with each frame; as one picture, a frame costs one blend of it.
        // Made anew each time the block shows: one that changed its title (or heart) while hidden
        // or faded out would otherwise show what it had before.
        layer.enabled: !PcTheme.shaderEffects && visible && opacity > 0
        readonly property bool loved: ImmRules.isLoved(stage.lovedIds, vod)

        Text {
            textFormat: Text.PlainText
            objectName: "heroTitle" + block.suffix
            width: parent.width
            text: block.vod ? block.vod.name : ""
            color: "#FFFFFF"
            font.pixelSize: stage.narrow ? 36 : 46
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
            style: Text.Raised
            styleColor: Qt.rgba(0, 0, 0, 0.35)
        }
        Text {
            textFormat: Text.PlainText
            objectName: "heroFacts" + block.suffix
            width: parent.width
            text: block.vod ? ImmRules.heroFacts(block.vod) : ""
            color: "#FFAE4F"
            font.pixelSize: 15
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            textFormat: Text.PlainText
            objectName: "heroDescription" + block.suffix
            width: parent.width
            text: block.vod ? ImmRules.heroDescription(block.vod) : ""
            color: Qt.rgba(1, 1, 1, 0.74)
            font.pixelSize: 14
            lineHeight: 1.35
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Item { width: 1; height: 4 }
        Row {
            spacing: 12
            Rectangle {
                id: playButton
                objectName: "heroPlay" + block.suffix
                width: playRow.implicitWidth + 44
                height: 46
                radius: 23
                color: playMouse.pressed ? "#D9D9D9" : playMouse.containsMouse ? "#F2F2F2" : "#FFFFFF"
                // Grown on hover; not where the block is one picture, whose edge would cut it.
                scale: playMouse.containsMouse && PcTheme.shaderEffects ? 1.03 : 1
                Behavior on scale { NumberAnimation { duration: 150 } }
                Behavior on color { ColorAnimation { duration: 120 } }
                Accessible.role: Accessible.Button
                Accessible.name: stage.texts.play
                Row {
                    id: playRow
                    anchors.centerIn: parent
                    spacing: 6
                    ImmIcon {
                        name: "play_arrow"
                        size: 26
                        color: "#0C0C0E"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: stage.texts.play
                        color: "#0C0C0E"
                        font.pixelSize: 16
                        font.bold: true
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                MouseArea {
                    id: playMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    // The title whose text the button stands under.
                    onClicked: stage.playVod(block.vod)
                }
            }
            ImmHeroAction {
                objectName: "heroLove" + block.suffix
                icon: block.loved ? "favorite" : "favorite_border"
                tooltip: block.loved ? stage.texts.unlove : stage.texts.love
                highlighted: block.loved
                onClicked: stage.toggleLove(block.vod)
            }
        }
    }

    Item {
        id: stack
        anchors.fill: parent
        visible: !stage.loading && stage.shownVod !== null

        ImmHeroBackground {
            id: slotA
            anchors.fill: parent
            media: media
            live: stage.frontSlot === 0
            z: live ? 1 : 0
            visible: live || fadeB.running
            onPictureReadyChanged: if (pictureReady && stage.incomingSlot === 0) stage.startFade()
        }
        ImmHeroBackground {
            id: slotB
            anchors.fill: parent
            media: media
            live: stage.frontSlot === 1
            z: live ? 1 : 0
            visible: live || fadeA.running
            opacity: 0
            onPictureReadyChanged: if (pictureReady && stage.incomingSlot === 1) stage.startFade()
        }

        // The shades over the picture. The software renderer would fill both gradients again
        // under every video frame (each fill spread over its thread pool); drawn once into a
        // picture, a frame costs one blend of it.
        Item {
            anchors.fill: parent
            z: 2
            layer.enabled: !PcTheme.shaderEffects

            // Darkening from the left, where the text stands.
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0.0; color: Qt.rgba(0.027, 0.027, 0.031, 0.92) }
                    GradientStop { position: 0.32; color: Qt.rgba(0.027, 0.027, 0.031, 0.72) }
                    GradientStop { position: 0.62; color: Qt.rgba(0.027, 0.027, 0.031, 0.18) }
                    GradientStop { position: 1.0; color: Qt.rgba(0.027, 0.027, 0.031, 0.0) }
                }
            }
            // A slight shade at the top, and the fade into the page at the bottom.
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0.0; color: Qt.rgba(0.027, 0.027, 0.031, 0.55) }
                    GradientStop { position: 0.22; color: Qt.rgba(0.027, 0.027, 0.031, 0.0) }
                    GradientStop { position: 0.62; color: Qt.rgba(0.027, 0.027, 0.031, 0.0) }
                    GradientStop { position: 1.0; color: PcTheme.background }
                }
            }
        }
    }

    // The text blocks of the two slots, over the shading (and outside the backdrop the rail
    // blurs). The front one fades in with its picture, the other one out.
    Item {
        anchors.fill: parent
        visible: stack.visible
        // The front one takes clicks from the first frame of its fade on.
        TitleBlock {
            vod: slotA.vod
            front: stage.frontSlot === 0
            opacity: front ? slotA.opacity : (fadeB.running ? 1 - slotB.opacity : 0)
            visible: front || opacity > 0
        }
        TitleBlock {
            vod: slotB.vod
            front: stage.frontSlot === 1
            opacity: front ? slotB.opacity : (fadeA.running ? 1 - slotA.opacity : 0)
            visible: front || opacity > 0
        }

        ImmPosterShelf {
            z: 3
            // Over the video: one picture instead of every poster scaled again with each frame
            // (software renderer).
            layer.enabled: !PcTheme.shaderEffects
            anchors.right: parent.right
            anchors.rightMargin: ImmRules.rightInset()
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 30
            maxWidth: stage.width - (stage.block.x + stage.block.width) - ImmRules.rightInset() - 48
            vods: stage.heroVods
            currentHero: stage.currentIndex
            onPick: function(i) { stage.selectIndex(i) }
            onPickAndPlay: function(i) {
                stage.selectIndex(i)
                stage.playVod(stage.heroVods[i])
            }
        }
    }

    // --- while loading: a spinner, nothing else ---
    ImmSpinner {
        objectName: "heroSpinner"
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: 76
        size: 44
        visible: stage.loading
    }

    // --- no title ---
    Column {
        objectName: "heroEmpty"
        anchors.centerIn: parent
        // Centred on what the rail leaves visible.
        anchors.horizontalCenterOffset: 76
        anchors.verticalCenterOffset: stage.topInset / 2
        width: Math.min(560, stage.width - 400)
        spacing: 16
        visible: !stage.loading && stage.shownVod === null
        ImmIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "cloud_off"
            size: 64
            color: Qt.rgba(1, 1, 1, 0.28)
        }
        Text {
            textFormat: Text.PlainText
            objectName: "heroEmptyText"
            width: parent.width
            text: stage.errorText !== "" ? stage.errorText : stage.texts.empty
            color: PcTheme.onSurfaceMuted
            font.pixelSize: 15
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Rectangle {
            objectName: "reconnectButton"
            visible: stage.errorText !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            width: reconnectRow.implicitWidth + 36
            height: 42
            radius: 21
            color: reconnectMouse.containsMouse ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(1, 1, 1, 0.09)
            border.color: Qt.rgba(1, 1, 1, 0.14)
            Behavior on color { ColorAnimation { duration: 140 } }
            Accessible.role: Accessible.Button
            Accessible.name: stage.texts.reconnect
            Row {
                id: reconnectRow
                anchors.centerIn: parent
                spacing: 8
                ImmIcon { name: "refresh"; size: 20; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    textFormat: Text.PlainText
                    text: stage.texts.reconnect
                    color: PcTheme.onSurface
                    font.pixelSize: 15
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            MouseArea {
                id: reconnectMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: stage.reconnect()
            }
        }
    }
}
