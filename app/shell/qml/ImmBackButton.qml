import QtQuick
import Yarlo

// The back arrow of the pages, "返回首页".
ImmToolbarButton {
    icon: "arrow_back"
    label: "返回首页"
    iconSize: 22
}
