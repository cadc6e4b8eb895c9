import QtQuick
import QtQuick.Controls.Basic
import Yarlo

// The tabs under the title's facts: the episodes of the current source, the discussion and the
// related titles; the content changes with a short cross-fade.
Column {
    id: tabs
    objectName: "detailTabs"
    property var playerState: null
    property int tab: 0

    readonly property QtObject texts: QtObject {
        readonly property string episodes: "播放列表"
        readonly property string discussion: "讨论"
        readonly property string related: "相关推荐"
        readonly property string episodesHeading: "剧集"
        readonly property string noEpisodes: "当前线路暂无剧集"
        readonly property string countSuffix: " 条"
        readonly property string noComments: "还没有评论，来抢第一条吧"
        readonly property string commentHint: "说点什么…"
        readonly property string send: "发送"
        readonly property string noRelated: "暂无相关推荐"
    }

    spacing: 14

    Rectangle {
        objectName: "tabBar"
        width: parent.width
        height: 40
        radius: 12
        color: Qt.rgba(1, 1, 1, 0.04)
        border.color: Qt.rgba(1, 1, 1, 0.08)
        Row {
            anchors.fill: parent
            anchors.margins: 3
            Repeater {
                model: [tabs.texts.episodes, tabs.texts.discussion, tabs.texts.related]
                Rectangle {
                    required property int index
                    required property string modelData
                    objectName: "tab" + index
                    width: (parent.width) / 3
                    height: parent.height
                    radius: 9
                    color: tabs.tab === index ? Qt.rgba(0.94, 0.29, 0.21, 0.22)
                                              : tabMouse.containsMouse ? Qt.rgba(1, 1, 1, 0.05) : "transparent"
                    Behavior on color { ColorAnimation { duration: 140 } }
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: modelData
                        color: tabs.tab === index ? "#FFFFFF" : PcTheme.onSurfaceMuted
                        font.pixelSize: 13
                        font.weight: tabs.tab === index ? Font.Bold : Font.Normal
                    }
                    MouseArea {
                        id: tabMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: tabs.tab = index
                    }
                }
            }
        }
    }

    // The selected tab's content; the outgoing one fades out as the new one fades in.
    Item {
        id: stage
        width: parent.width
        height: Math.max(episodesTab.shown ? episodesTab.implicitHeight : 0,
                         discussionTab.shown ? discussionTab.implicitHeight : 0,
                         relatedTab.shown ? relatedTab.implicitHeight : 0)

        component TabPage: Column {
            property int page: 0
            readonly property bool shown: tabs.tab === page
            width: stage.width
            spacing: 12
            opacity: shown ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 180 } }
        }

        TabPage {
            id: episodesTab
            objectName: "episodesTab"
            page: 0
            Item {
                width: parent.width
                height: 20
                Text {
                    textFormat: Text.PlainText
                    text: tabs.texts.episodesHeading
                    color: PcTheme.onSurface
                    font.pixelSize: 14
                    font.weight: Font.Bold
                }
                Text {
                    anchors.right: parent.right
                    width: parent.width * 0.6
                    horizontalAlignment: Text.AlignRight
                    text: tabs.playerState ? tabs.playerState.episodeName : ""
                    textFormat: Text.PlainText
                    color: PcTheme.accent
                    font.pixelSize: 13
                    elide: Text.ElideRight
                }
            }
            Text {
                textFormat: Text.PlainText
                visible: tabs.playerState && tabs.playerState.episodeTiles.length === 0
                text: tabs.texts.noEpisodes
                color: PcTheme.onSurfaceFaint
                font.pixelSize: 13
            }
            Flow {
                objectName: "episodeTiles"
                width: parent.width
                spacing: 8
                Repeater {
                    model: tabs.playerState ? tabs.playerState.episodeTiles : []
                    AdvEpisodeChip {
                        required property int index
                        required property var modelData
                        objectName: "episodeTile" + index
                        width: (episodesTab.width - 16) / 3
                        text: modelData.name
                        badge: modelData.badge
                        selected: tabs.playerState && index === tabs.playerState.urlIndex
                        onClicked: tabs.playerState.startSwitchEpisode(index)
                    }
                }
            }
        }

        TabPage {
            id: discussionTab
            objectName: "discussionTab"
            page: 1
            Item {
                width: parent.width
                height: 20
                Row {
                    spacing: 6
                    ImmIcon { name: "chat_bubble_outline"; size: 17; color: PcTheme.onSurface }
                    Text {
                        textFormat: Text.PlainText
                        text: tabs.texts.discussion
                        color: PcTheme.onSurface
                        font.pixelSize: 14
                        font.weight: Font.Bold
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "commentCount"
                    anchors.right: parent.right
                    text: (tabs.playerState ? tabs.playerState.commentCount : 0) + tabs.texts.countSuffix
                    color: PcTheme.onSurfaceFaint
                    font.pixelSize: 12
                }
            }
            ImmSpinner {
                visible: tabs.playerState && tabs.playerState.loadingComments
                size: 22
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Text {
                textFormat: Text.PlainText
                objectName: "noComments"
                visible: tabs.playerState && !tabs.playerState.loadingComments
                         && tabs.playerState.commentCount === 0
                text: tabs.texts.noComments
                color: PcTheme.onSurfaceFaint
                font.pixelSize: 13
            }
            Repeater {
                model: tabs.playerState && !tabs.playerState.loadingComments ? tabs.playerState.shownComments : []
                Row {
                    required property var modelData
                    objectName: "comment"
                    width: discussionTab.width
                    spacing: 10
                    Rectangle {
                        width: 32
                        height: 32
                        radius: 16
                        color: Qt.rgba(0.94, 0.29, 0.21, 0.85)
                        Text {
                            anchors.centerIn: parent
                            text: modelData.initial
                            textFormat: Text.PlainText
                            color: "#FFFFFF"
                            font.pixelSize: 14
                            font.weight: Font.Bold
                        }
                    }
                    Column {
                        width: parent.width - 42
                        spacing: 3
                        Text {
                            width: parent.width
                            text: modelData.author
                            textFormat: Text.PlainText
                            color: PcTheme.onSurface
                            font.pixelSize: 13
                            font.weight: Font.Bold
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "commentContent"
                            width: parent.width
                            text: modelData.content
                            textFormat: Text.PlainText
                            color: PcTheme.onSurfaceMuted
                            font.pixelSize: 13
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
            Rectangle {
                width: parent.width
                height: Math.min(88, Math.max(44, commentField.implicitHeight + 12))
                radius: 12
                color: Qt.rgba(1, 1, 1, commentField.activeFocus ? 0.08 : 0.05)
                border.color: commentField.activeFocus ? PcTheme.accent : Qt.rgba(1, 1, 1, 0.1)
                ScrollView {
                    anchors.left: parent.left
                    anchors.right: sendComment.left
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.margins: 4
                    TextArea {
                        id: commentField
                        objectName: "commentInput"
                        placeholderText: tabs.texts.commentHint
                        placeholderTextColor: Qt.rgba(1, 1, 1, 0.4)
                        color: "#FFFFFF"
                        font.pixelSize: 13
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        background: Item {}
                        enabled: !(tabs.playerState && tabs.playerState.sendingComment)
                        text: tabs.playerState ? tabs.playerState.commentInput : ""
                        onTextChanged: {
                            // At most 500 characters, no counter shown.
                            if (text.length > 500) {
                                const at = cursorPosition
                                text = text.slice(0, 500)
                                cursorPosition = Math.min(at, 500)
                            }
                            if (tabs.playerState && tabs.playerState.commentInput !== text)
                                tabs.playerState.commentInput = text
                        }
                        Keys.onReturnPressed: function(event) {
                            if (event.modifiers & Qt.ShiftModifier) {
                                event.accepted = false
                                return
                            }
                            tabs.playerState.startSendComment(text)
                        }
                    }
                }
                Item {
                    id: sendComment
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 44
                    height: 40
                    ImmSpinner {
                        anchors.centerIn: parent
                        size: 18
                        visible: tabs.playerState && tabs.playerState.sendingComment
                    }
                    AdvIconButton {
                        objectName: "commentSend"
                        anchors.centerIn: parent
                        visible: !(tabs.playerState && tabs.playerState.sendingComment)
                        icon: "send"
                        iconSize: 19
                        tooltip: tabs.texts.send
                        onClicked: tabs.playerState.startSendComment(commentField.text)
                    }
                }
            }
        }

        TabPage {
            id: relatedTab
            objectName: "relatedTab"
            page: 2
            readonly property bool empty: !tabs.playerState
                || (tabs.playerState.relatedTiles.length === 0 && tabs.playerState.relatedNames.length === 0)
            Text {
                textFormat: Text.PlainText
                visible: relatedTab.empty
                text: tabs.texts.noRelated
                color: PcTheme.onSurfaceFaint
                font.pixelSize: 13
            }
            Row {
                visible: !relatedTab.empty
                spacing: 6
                ImmIcon { name: "auto_awesome"; size: 17; color: PcTheme.accent }
                Text {
                    textFormat: Text.PlainText
                    text: tabs.texts.related
                    color: PcTheme.onSurface
                    font.pixelSize: 14
                    font.weight: Font.Bold
                }
            }
            Flow {
                objectName: "relatedTiles"
                width: parent.width
                spacing: 10
                Repeater {
                    model: tabs.playerState ? tabs.playerState.relatedTiles : []
                    Column {
                        required property var modelData
                        objectName: "relatedTile"
                        width: (relatedTab.width - 20) / 3
                        spacing: 6
                        ImmRoundedClip {
                            width: parent.width
                            height: width / 0.72
                            radius: 8
                            backdrop: "#0D0D0F"
                            NetworkImage {
                                anchors.fill: parent
                                url: modelData.picture
                                fillMode: Image.PreserveAspectCrop
                            }
                        }
                        Text {
                            width: parent.width
                            text: modelData.name
                            textFormat: Text.PlainText
                            color: PcTheme.onSurface
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }
                }
            }
            Repeater {
                model: tabs.playerState && tabs.playerState.relatedTiles.length === 0 ? tabs.playerState.relatedNames : []
                Text {
                    required property string modelData
                    objectName: "relatedName"
                    width: relatedTab.width
                    text: modelData
                    textFormat: Text.PlainText
                    color: PcTheme.onSurfaceMuted
                    font.pixelSize: 13
                    elide: Text.ElideRight
                }
            }
        }
    }
}
