import QtQuick
import Yarlo

// The category page (its browser comes with the category work): the category's name.
ImmPlaceholderPage {
    property var shell: null
    property var pcState: null
    readonly property var railEntry: shell && shell.channelIndex > 0
                                     ? shell.railChannels[shell.channelIndex] : ""
    readonly property var category: pcState ? pcState.selectedCategory : ({})
    objectName: "categoryPage"
    title: category.name || category.type_name || railEntry || "片库"
    icon: "movie"
    onBack: shell.startBackHome()
}
