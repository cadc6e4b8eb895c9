/*
 * Registers the shell's C++ types in the QML module Yarlo 1.0, which has to happen before a
 * document that uses them is loaded. Views may create the state types themselves; the uncreatable
 * ones reach them only through objects made in C++.
 */
#include "shell/shell_qml_types.h"

#include "shell/category_browser_state.h"
#include "shell/dialog_presenter.h"
#include "shell/gif_image_state.h"
#include "shell/hero_stage_state.h"
#include "shell/imm_rules.h"
#include "shell/immersive_pc_shell_state.h"

#include <QQmlEngine>

namespace imm {

void registerShellQmlTypes()
{
    // One instance serves repeated calls and is never deleted, because the registration keeps
    // pointing at it.
    static ImmRules *rules = new ImmRules();
    qmlRegisterSingletonInstance("Yarlo", 1, 0, "ImmRules", rules);
    qmlRegisterUncreatableMetaObject(
        ImmDialog::staticMetaObject, "Yarlo", 1, 0, "ImmDialog", QStringLiteral("an enumeration"));
    qmlRegisterUncreatableType<ImmDialogPresenter>(
        "Yarlo", 1, 0, "ImmDialogPresenter", QStringLiteral("owned by the shell"));
    qmlRegisterType<ImmersivePcShellState>("Yarlo", 1, 0, "ImmersivePcShellState");
    // ImmPage is a gadget, not a QObject, so its meta-object is registered directly to give QML
    // the page values.
    qmlRegisterUncreatableMetaObject(
        ImmPage::staticMetaObject, "Yarlo", 1, 0, "ImmPage", QStringLiteral("an enumeration"));
    qmlRegisterUncreatableMetaObject(ImmLibraryKind::staticMetaObject, "Yarlo", 1, 0,
        "ImmLibraryKind", QStringLiteral("an enumeration"));
    qmlRegisterType<ImmCategoryBrowserState>("Yarlo", 1, 0, "ImmCategoryBrowserState");
    qmlRegisterUncreatableType<ImmCategoryCells>(
        "Yarlo", 1, 0, "ImmCategoryCells", QStringLiteral("owned by the category page"));
    qmlRegisterType<ImmHeroStageState>("Yarlo", 1, 0, "ImmHeroStageState");
    qmlRegisterType<ImmGifImageState>("Yarlo", 1, 0, "ImmGifImageState");
}

} // namespace imm
