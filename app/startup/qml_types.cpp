/*
 * Makes the C++ side visible to QML as one module, registering some types directly and calling the
 * ui, watch, danmaku, imm and adv registrars for the rest. Types that QML may only receive, such
 * as PcState, are registered as uncreatable: their properties resolve, but creating one in QML
 * fails with the given text. It has to run before QML that uses these types is loaded.
 */
#include "backend/vod.h"
#include "danmaku/danmaku_overlay.h"
#include "media/media_player.h"
#include "media/video_surface.h"
#include "player/player_qml_types.h"
#include "shell/shell_qml_types.h"
#include "startup/app_main.h"
#include "startup/theme.h"
#include "state/imm_account_dialog_state.h"
#include "state/pc_announcement.h"
#include "state/pc_state.h"
#include "state/pc_upgrade.h"
#include "state/player_launch.h"
#include "state/vod_list_model.h"
#include "ui/ui_qml_types.h"
#include "watch/watch_qml_types.h"

#include <QQmlEngine>

#include <qcoro/qcoroqml.h>

namespace yarlo {

void registerQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    // Set before the registrations, without a lock, so calls belong on one thread.
    done = true;
    // QML shares the object C++ gets from instance(). It must outlive the engine, which holds
    // because instance() does not delete it.
    qmlRegisterSingletonInstance("Yarlo", 1, 0, "PcTheme", &PcTheme::instance());
    qmlRegisterTypesAndRevisions<Vod>("Yarlo", 1);
    // The state's operations hand QML a task it can chain with then().
    QCoro::Qml::registerTypes();
    qmlRegisterTypesAndRevisions<PcAnnouncement>("Yarlo", 1);
    qmlRegisterTypesAndRevisions<PcUpgrade>("Yarlo", 1);
    qmlRegisterUncreatableType<PcState>(
        "Yarlo", 1, 0, "PcState", QStringLiteral("PcState is created by the start-up"));
    qmlRegisterUncreatableType<VodListModel>(
        "Yarlo", 1, 0, "VodListModel", QStringLiteral("owned by PcState"));
    qmlRegisterType<ImmAccountDialogState>("Yarlo", 1, 0, "ImmAccountDialogState");
    ui::registerQmlTypes();
    watch::registerQmlTypes();
    danmaku::registerQmlTypes();
    imm::registerShellQmlTypes();
    adv::registerQmlTypes();
    qmlRegisterTypesAndRevisions<PlayerArgs>("Yarlo", 1);
    qmlRegisterUncreatableType<MediaPlayer>(
        "Yarlo", 1, 0, "MediaPlayer", QStringLiteral("players are created by screen state"));
    qmlRegisterUncreatableMetaObject(PictureFit::staticMetaObject, "Yarlo", 1, 0, "PictureFit",
        QStringLiteral("PictureFit holds values only"));
    qmlRegisterType<VideoSurface>("Yarlo", 1, 0, "VideoSurface");
}

} // namespace yarlo
