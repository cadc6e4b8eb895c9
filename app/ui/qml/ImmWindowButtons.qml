import QtQuick
import QtQuick.Window
import Yarlo

// The three window buttons of a window without a system title bar: minimise, maximise (or
// restore, whose icon shows while the window is maximised) and close. Whether and how the
// window closes is its owner's to decide, so the close button only says it was clicked. Their
// tooltips stand below them, inside the window.
Row {
    id: buttons
    signal closeClicked()

    // Texts of this control.
    readonly property QtObject texts: QtObject {
        readonly property string minimise: "最小化"
        readonly property string maximise: "最大化 / 还原"
        readonly property string close: "关闭"
    }

    readonly property var target: Window.window
    readonly property bool maximised: target !== null && target.visibility === Window.Maximized

    // Maximised windows go back to their normal size, others are maximised.
    function toggleMaximised() {
        if (!target)
            return
        if (maximised)
            target.showNormal()
        else
            target.showMaximized()
    }

    spacing: 2

    ImmWindowButton {
        objectName: "minimiseButton"
        icon: "remove"
        tooltip: buttons.texts.minimise
        tooltipBelow: true
        onClicked: if (buttons.target) buttons.target.showMinimized()
    }
    ImmWindowButton {
        objectName: "maximiseButton"
        icon: buttons.maximised ? "filter_none" : "crop_square"
        iconSize: buttons.maximised ? 15 : 16
        tooltip: buttons.texts.maximise
        tooltipBelow: true
        onClicked: buttons.toggleMaximised()
    }
    ImmWindowButton {
        objectName: "closeButton"
        icon: "close"
        tooltip: buttons.texts.close
        tooltipBelow: true
        isClose: true
        onClicked: buttons.closeClicked()
    }
}
