import QtQuick
import Yarlo

// The member centre (its account card and shelves come with the library work).
ImmPlaceholderPage {
    property var shell: null
    property var pcState: null
    objectName: "membershipPage"
    title: "会员中心"
    icon: "diamond"
    onBack: shell.startBackHome()
}
