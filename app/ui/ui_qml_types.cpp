#include "ui/ui_qml_types.h"

#include "ui/icon_font.h"
#include "ui/network_image_provider.h"
#include "ui/network_movie.h"

#include <QFileInfo>
#include <QImageReader>
#include <QQmlEngine>
#include <QQuickImageProvider>

QString UiImages::source(const QString &address, bool exact) const
{
    return NetworkImageProvider::sourceFor(address, exact);
}

namespace ui {

namespace {

// "image://asset/NAME": the compiled-in picture qrc:/assets/NAME, read in the format its name
// says. A picture from a file address would do the same, but Qt Quick's first picture read
// from a file asks every image format plugin installed what it reads, which loads them all
// (some 3 ms, before the first frame when a placeholder shows in it).
class AssetImageProvider : public QQuickImageProvider {
public:
    AssetImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) { }

    QImage requestImage(const QString &id, QSize *size, const QSize &) override
    {
        QImageReader reader(
            QStringLiteral(":/assets/") + id, QFileInfo(id).suffix().toLower().toLatin1());
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (size)
            *size = image.size();
        return image;
    }
};

} // namespace

void registerQmlTypes()
{
    static UiImages *images = new UiImages();
    qmlRegisterSingletonInstance("Yarlo", 1, 0, "UiImages", images);
    qmlRegisterType<NetworkMovie>("Yarlo", 1, 0, "NetworkMovie");
}

void prepareEngine(QQmlEngine &engine)
{
    registerIconFont();
    if (!engine.imageProvider(QStringLiteral("net")))
        engine.addImageProvider(QStringLiteral("net"), new NetworkImageProvider());
    if (!engine.imageProvider(QStringLiteral("asset")))
        engine.addImageProvider(QStringLiteral("asset"), new AssetImageProvider());
}

} // namespace ui
