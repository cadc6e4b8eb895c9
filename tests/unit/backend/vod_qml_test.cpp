/*
 * Runs a QML delegate over a list of records to check that script can read the accessors as
 * properties. The records travel inside QVariants to a context property, a Repeater builds one
 * Item for each, and every Item joins seven values into one line. The root gathers those lines for
 * C++ to compare.
 */
#include "backend/vod.h"
#include "startup/app_main.h"

#include <gmock/gmock.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

TEST(VodInQml, DelegatesReadTheAccessorsOfAListOfRecords)
{
    yarlo::registerQmlTypes();
    QQmlEngine engine;
    QVariantList vods {
        QVariant::fromValue(
            Vod(Json::parse(R"({"vod_id":"3","vod_name":"山海","vod_score":8.0})"))),
        QVariant::fromValue(Vod(Json::parse(R"({"id":4,"vod_pic":"c.jpg","url":"http://p/1"})"))),
    };
    // Set before create(), because the Repeater's model binding looks up vods in this context.
    engine.rootContext()->setContextProperty(QStringLiteral("vods"), vods);

    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        Item {
            Repeater {
                id: repeater
                model: vods
                Item {
                    property string line: [modelData.id, modelData.name, modelData.score,
                                           modelData.cover, modelData.slide, modelData.typeName,
                                           modelData.playUrl].join("|")
                }
            }
            property var lines: {
                var out = [];
                for (var i = 0; i < repeater.count; ++i)
                    out.push(repeater.itemAt(i).line);
                return out;
            }
        }
    )",
        QUrl(QStringLiteral("qrc:/vod_qml_test.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    // Empty fields leave adjacent bars: the first record has neither cover nor slide, hence 8.0|||
    // before the default type.
    EXPECT_EQ(root->property("lines").toStringList(),
        QStringList({ QStringLiteral("3|山海|8.0|||影视|"),
            QStringLiteral("4|未命名视频|0.0|c.jpg|c.jpg|影视|http://p/1") }));
}
