import QtQuick
import Yarlo

// Search results, watch history and favorites (their grids come with the library work).
ImmPlaceholderPage {
    property var shell: null
    property var pcState: null
    property string kind: "search"
    objectName: kind + "Page"
    title: kind === "search" ? "搜索结果" : kind === "history" ? "观看历史" : "我的收藏"
    icon: kind === "search" ? "search" : kind === "history" ? "history" : "folder_special"
    onBack: shell.startBackHome()
}
