/*
 * Publishes the watch-together types to QML under the Yarlo module, version 1; call it before
 * loading QML that uses them.
 */
#include "watch/watch_qml_types.h"

#include "watch/watch_dialog_state.h"
#include "watch/watch_room_view.h"

#include <QQmlEngine>

namespace watch {

void registerQmlTypes()
{
    qmlRegisterTypesAndRevisions<AdvWatchRequest>("Yarlo", 1);
    qmlRegisterType<AdvWatchDialogState>("Yarlo", 1, 0, "AdvWatchDialogState");
    qmlRegisterType<AdvWatchRoomView>("Yarlo", 1, 0, "AdvWatchRoomView");
}

} // namespace watch
