#pragma once

// The main window's shell in a real window of this test process: the product's own window and
// root screen (AppWindow.qml, PcApp.qml) over a PcState the test made.

#include "state/pc_state.h"
#include "support/app_window.h"

namespace shelltest {

class ShellWindow : public testsupport::AppWindow {
public:
    explicit ShellWindow(PcState *state, QSize size = QSize(1440, 900))
        : AppWindow({ size.width(), size.height(), 1080, 680 },
            yarlo::RootScreen {
                yarlo::kPcAppUrl, { { QStringLiteral("state"), QVariant::fromValue(state) } } })
    {
    }
};

} // namespace shelltest
