#include "player/player_qml_types.h"

#include "player/advanced_player_window_state.h"

#include <QQmlEngine>

namespace adv {

void registerQmlTypes()
{
    qmlRegisterType<AdvancedPlayerWindowState>("Yarlo", 1, 0, "AdvancedPlayerWindowState");
}

} // namespace adv
