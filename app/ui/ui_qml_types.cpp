/*
 * Registers the UiImages singleton and the NetworkMovie type with QML, and equips each engine
 * passed to prepareEngine with the picture provider.
 */
#include "ui/ui_qml_types.h"

#include "ui/network_image_provider.h"
#include "ui/network_movie.h"

#include <QFontDatabase>
#include <QQmlEngine>

QString UiImages::source(const QString &address) const
{
    return NetworkImageProvider::sourceFor(address);
}

namespace ui {

void registerQmlTypes()
{
    static UiImages *images = new UiImages();
    qmlRegisterSingletonInstance("Yarlo", 1, 0, "UiImages", images);
    qmlRegisterType<NetworkMovie>("Yarlo", 1, 0, "NetworkMovie");
}

void prepareEngine(QQmlEngine &engine)
{
    static bool fontLoaded = false;
    if (!fontLoaded) {
        fontLoaded = true;
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
    }
    // The font is loaded once per process, but providers belong to an engine, which takes
    // ownership, so each engine is checked separately.
    if (!engine.imageProvider(QStringLiteral("net")))
        engine.addImageProvider(QStringLiteral("net"), new NetworkImageProvider());
}

} // namespace ui
