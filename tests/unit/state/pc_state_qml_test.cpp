// What a screen sees of PcState: its properties, the title records in them, and the start…
// invokables whose tasks QML chains with then().

#include "startup/app_main.h"
#include "state/imm_account_dialog_state.h"
#include "state/pc_state.h"
#include "support/task_runner.h"

#include <gmock/gmock.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

namespace {

// Drives PcState from a real QML object, to prove that its properties, records and task results
// survive the trip through the QML engine in both directions.
TEST(PcStateInQml, PropertiesRecordsAndChainedOperations)
{
    // Has to come before the component is created, as the import of Yarlo resolves against these
    // types.
    yarlo::registerQmlTypes();
    // No backend is given, so every operation below is answered locally.
    PcState state(PcApi(std::nullopt));
    state.applyHome(Json { { "recommend",
                               Json::array({ Json { { "vod_id", 1 }, { "vod_name", "Alpha" } },
                                   Json { { "vod_id", 2 }, { "vod_name", "Beta" } } }) },
        { "categories", Json::array({ Json { { "type_id", 3 }, { "type_name", "电影" } } }) } });

    // Declared after the state and before the root object: the root is destroyed first, then the
    // engine, and the state they refer to last.
    QQmlEngine engine;
    // The bindings read pc while the object is being created, so the name must be set by then.
    engine.rootContext()->setContextProperty(QStringLiteral("pc"), &state);
    QQmlComponent component(&engine);
    // The function go starts five operations, and the four chained ones each write a property when
    // done. Where the result may be an empty text, the property starts as "unset", so an empty
    // answer can be told from no answer yet.
    component.setData(R"(
        import QtQml
        import Yarlo
        QtObject {
            property string hero: pc.heroVods.map(function(v) { return v.name }).join(",")
            property string category: pc.categories[0].type_name
            property string shelf: pc.shelfTitleOf(pc.categories[0])
            property bool login: pc.isLogin
            property string name: pc.displayName
            property int gridCount: pc.categoryVods.count
            property string searched: ""
            property string loginError: "unset"
            property string detailed: ""
            property string submitted: "unset"
            property var dialog: ImmAccountDialogState { state: pc }

            function go() {
                pc.startSearch("Al").then(function() {
                    searched = pc.searchVods.map(function(v) { return v.id }).join(",")
                })
                pc.startLogin("viewer", "pw").then(function(error) { loginError = error })
                pc.startDetails(pc.recommendVods[1]).then(function(v) { detailed = v.name })
                pc.startLoadCategory(pc.categories[0], { "area": "" })
                dialog.startSubmit().then(function() { submitted = dialog.errorText })
            }
        }
    )",
        QUrl(QStringLiteral("qrc:/pc_state_qml_test.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();

    // The home map has no hero list, so the recommended titles stand in for it.
    EXPECT_EQ(root->property("hero").toString(), QStringLiteral("Alpha,Beta"));
    EXPECT_EQ(root->property("category").toString(), QStringLiteral("电影"));
    EXPECT_EQ(root->property("shelf").toString(), QStringLiteral("电影 · 热门"));
    EXPECT_FALSE(root->property("login").toBool());
    // While nobody is logged in, the display name is the invitation to log in.
    EXPECT_EQ(root->property("name").toString(), QStringLiteral("登录"));

    QMetaObject::invokeMethod(root.get(), "go");
    // The callbacks run later from the event loop, so the test spins until all four properties
    // have left their starting values.
    ASSERT_TRUE(testsupport::spinUntil([&] {
        return !root->property("searched").toString().isEmpty()
            && root->property("loginError").toString() != QLatin1String("unset")
            && !root->property("detailed").toString().isEmpty()
            && root->property("submitted").toString() != QLatin1String("unset");
    }));
    // No backend: the search falls back to the recommended names, the login reports why.
    EXPECT_EQ(root->property("searched").toString(), QStringLiteral("1"));
    EXPECT_EQ(root->property("loginError").toString(), QStringLiteral("后端连接不可用"));
    EXPECT_EQ(root->property("detailed").toString(), QStringLiteral("Beta"));
    // The dialog was submitted with nothing filled in, so it reports missing input.
    EXPECT_EQ(root->property("submitted").toString(), ImmAccountDialogState::kMissingInput);
    // The category handed back from QML still reads as category 3, filtered locally.
    EXPECT_EQ(state.selectedCategory()["type_id"], 3);
    // The empty area filter removes nothing, so both recommended titles are in the grid.
    EXPECT_EQ(root->property("gridCount").toInt(), 2);
}

} // namespace
