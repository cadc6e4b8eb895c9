#include "shell/shell_qml_types.h"

#include "shell/category_browser_state.h"
#include "shell/dialog_presenter.h"
#include "shell/gif_image_state.h"
#include "shell/hero_stage_state.h"
#include "shell/imm_rules.h"
#include "shell/immersive_pc_shell_state.h"
#include "shell/network_image_provider.h"
#include "shell/network_movie.h"

#include <QFontDatabase>
#include <QQmlEngine>

namespace imm {

void registerShellQmlTypes()
{
    static ImmRules *rules = new ImmRules();
    qmlRegisterSingletonInstance("Yarlo", 1, 0, "ImmRules", rules);
    qmlRegisterUncreatableType<ImmDialogPresenter>(
        "Yarlo", 1, 0, "ImmDialogPresenter", QStringLiteral("owned by the shell"));
    qmlRegisterType<ImmersivePcShellState>("Yarlo", 1, 0, "ImmersivePcShellState");
    qmlRegisterUncreatableMetaObject(
        ImmPage::staticMetaObject, "Yarlo", 1, 0, "ImmPage", QStringLiteral("an enumeration"));
    qmlRegisterType<ImmCategoryBrowserState>("Yarlo", 1, 0, "ImmCategoryBrowserState");
    qmlRegisterUncreatableType<ImmCategoryCells>(
        "Yarlo", 1, 0, "ImmCategoryCells", QStringLiteral("owned by the category page"));
    qmlRegisterType<ImmHeroStageState>("Yarlo", 1, 0, "ImmHeroStageState");
    qmlRegisterType<ImmGifImageState>("Yarlo", 1, 0, "ImmGifImageState");
    qmlRegisterType<NetworkMovie>("Yarlo", 1, 0, "NetworkMovie");
}

void prepareShellEngine(QQmlEngine &engine)
{
    static bool fontLoaded = false;
    if (!fontLoaded) {
        fontLoaded = true;
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
    }
    if (!engine.imageProvider(QStringLiteral("net")))
        engine.addImageProvider(QStringLiteral("net"), new NetworkImageProvider());
}

} // namespace imm
