#include "player/player_qml_types.h"

#include "player/advanced_player_window_state.h"
#include "player/player_panels.h"

#include <QQmlEngine>

namespace adv {

void registerQmlTypes()
{
    qmlRegisterType<AdvancedPlayerWindowState>("Yarlo", 1, 0, "AdvancedPlayerWindowState");
    qmlRegisterType<AdvSkipPanelState>("Yarlo", 1, 0, "AdvSkipPanelState");
    qmlRegisterType<AdvSleepPanelState>("Yarlo", 1, 0, "AdvSleepPanelState");
}

} // namespace adv
