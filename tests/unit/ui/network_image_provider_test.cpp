#include "startup/app_main.h"
#include "support/loopback_http.h"
#include "support/task_runner.h"
#include "ui/network_image_provider.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QQmlComponent>
#include <QQuickImageResponse>
#include <QQuickItem>
#include <QQuickTextureFactory>
#include <QQuickWindow>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

QByteArray pngOf(const QSize &size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// Pictures of 200 x 100 and 1000 x 500 pixels, served on loopback, decoded through the
// provider.
class NetworkImageProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        png = pngOf(QSize(200, 100));
        large = pngOf(QSize(1000, 500));
        server.server().Get("/wide.png", [this](const httplib::Request &, httplib::Response &res) {
            res.set_content(png.toStdString(), "image/png");
        });
        server.server().Get("/large.png", [this](const httplib::Request &, httplib::Response &res) {
            res.set_content(large.toStdString(), "image/png");
        });
        server.start();
    }

    // A NetworkImage of `qml`'s properties in a shown window, and the image inside it.
    struct Shown {
        std::unique_ptr<QQuickWindow> window;
        std::unique_ptr<QQuickItem> root;
        QQuickItem *held = nullptr;
        QQuickItem *image = nullptr;
    };
    Shown show(const QString &properties, const QString &path)
    {
        Shown shown;
        shown.window = std::make_unique<QQuickWindow>();
        shown.window->resize(400, 300);
        shown.window->show();
        QQmlComponent component(&yarlo::qmlEngine());
        component.setData(QStringLiteral("import QtQuick\nimport Yarlo\nNetworkImage { %1 }")
                              .arg(properties)
                              .toUtf8(),
            QUrl(QStringLiteral("qrc:/network_image_test.qml")));
        shown.root.reset(qobject_cast<QQuickItem *>(component.create()));
        EXPECT_TRUE(shown.root) << component.errorString().toStdString();
        if (!shown.root)
            return shown;
        shown.root->setParentItem(shown.window->contentItem());
        shown.root->setProperty("url", server.baseUrl() + path);
        // The picture held over a reload, then the image itself.
        for (QQuickItem *child : shown.root->childItems()) {
            if (child->inherits("QQuickImage"))
                (shown.held ? shown.image : shown.held) = child;
        }
        EXPECT_TRUE(shown.held && shown.image);
        return shown;
    }

    // The picture as the provider gives it for a view that asks for `requested`.
    QSize decoded(bool exact, const QSize &requested)
    {
        const QString source = NetworkImageProvider::sourceFor(
            server.baseUrl() + QStringLiteral("/wide.png"), exact);
        const QString prefix = QStringLiteral("image://net/");
        EXPECT_TRUE(source.startsWith(prefix));
        NetworkImageProvider provider;
        std::unique_ptr<QQuickImageResponse> response(
            provider.requestImageResponse(source.mid(prefix.size()), requested));
        bool finished = false;
        QObject::connect(response.get(), &QQuickImageResponse::finished, [&] { finished = true; });
        EXPECT_TRUE(testsupport::spinUntil([&] { return finished; }));
        EXPECT_EQ(response->errorString(), QString());
        std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
        return factory ? factory->image().size() : QSize();
    }

    testsupport::LoopbackHttp server;
    QByteArray png;
    QByteArray large;
};

// A view is given at most the pixels it shows: a larger picture comes down to cover its box, a
// smaller one stays as it is (the view scales it up). Asked for its exact size, the view gets a
// picture enlarged to cover the box too, so that it is drawn pixel for pixel.
TEST_F(NetworkImageProviderTest, PicturesCoverTheBoxAskedForAndAreEnlargedOnlyWhenExact)
{
    struct Case {
        bool exact;
        QSize requested;
        QSize expected;
    };
    const Case cases[] = {
        { false, QSize(), QSize(200, 100) },
        { false, QSize(50, 20), QSize(50, 25) },
        { false, QSize(100, 100), QSize(200, 100) },
        { false, QSize(400, 400), QSize(200, 100) },
        { false, QSize(300, 0), QSize(200, 100) },
        { true, QSize(50, 20), QSize(50, 25) },
        { true, QSize(200, 100), QSize(200, 100) },
        { true, QSize(300, 100), QSize(300, 150) },
        { true, QSize(400, 400), QSize(800, 400) },
        { true, QSize(300, 0), QSize(300, 150) },
        { true, QSize(), QSize(200, 100) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
            << (c.exact ? "exact " : "") << c.requested.width() << "x" << c.requested.height());
        EXPECT_EQ(decoded(c.exact, c.requested), c.expected);
    }
}

// The warnings the toolkit writes while one test runs.
class Warnings {
public:
    Warnings()
    {
        seen().clear();
        s_previous = qInstallMessageHandler(&Warnings::handle);
    }
    ~Warnings() { qInstallMessageHandler(s_previous); }
    static QStringList &seen()
    {
        static QStringList list;
        return list;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtWarningMsg)
            seen().append(text);
        s_previous(type, context, text);
    }
    static inline QtMessageHandler s_previous = nullptr;
};

// A NetworkImage in its exact size mode, whatever the window's pixel ratio (the suite runs it
// at 1 and at 2): the picture has as many pixels as the box shows, so that it is drawn one to
// one, without smoothing, and it follows the box once that has settled.
TEST_F(NetworkImageProviderTest, ExactSizeIsDrawnOneToOneAtTheWindowsPixelRatio)
{
    Warnings warnings;
    Shown made = show(
        QStringLiteral("width: 300; height: 200; exactSize: true"), QStringLiteral("/wide.png"));
    ASSERT_TRUE(made.image);
    QQuickItem *root = made.root.get();
    QQuickItem *held = made.held;
    QQuickItem *image = made.image;
    const auto ready = [&] { return image->property("status").toInt() == 1; };

    // 200 x 100 covering 300 x 200: twice its size, in the box's units, so the picture's pixels
    // are the box's at any ratio (a picture enlarged by the ratio again is drawn scaled down).
    ASSERT_TRUE(testsupport::spinUntil(ready));
    EXPECT_EQ(QSizeF(image->implicitWidth(), image->implicitHeight()), QSizeF(400, 200));
    EXPECT_FALSE(image->smooth());

    // Resized: scaled (smoothly) until the box holds still, then decoded at the new size. All
    // along, a picture shows: the image's, or the one it had while it fetches the new one.
    const auto shown = [&](QQuickItem *picture) {
        return picture->isVisible() && picture->opacity() > 0.999
            && picture->property("status").toInt() == 1;
    };
    ASSERT_TRUE(testsupport::spinUntil([&] { return shown(image); }));
    root->setSize(QSizeF(250, 250));
    EXPECT_TRUE(image->smooth());
    int bare = 0;
    ASSERT_TRUE(testsupport::spinUntil([&] {
        if (!shown(image) && !shown(held))
            ++bare;
        return ready() && !image->smooth() && !held->isVisible();
    }));
    EXPECT_EQ(bare, 0);
    EXPECT_EQ(QSizeF(image->implicitWidth(), image->implicitHeight()), QSizeF(500, 250));

    for (const QString &warning : Warnings::seen())
        ADD_FAILURE() << warning.toStdString();
}

// An ordinary picture is decoded in steps of 64 of the box's units, covering it: as many
// pixels as the box shows at the window's ratio (the suite runs it at 1 and at 2), not the
// ratio's square.
TEST_F(NetworkImageProviderTest, BucketedPicturesCoverTheBoxAtTheWindowsPixelRatio)
{
    Shown shown = show(QStringLiteral("width: 100; height: 100"), QStringLiteral("/large.png"));
    ASSERT_TRUE(shown.image);
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return shown.image->property("status").toInt() == 1; }));
    // 1000 x 500 brought down to cover 128 x 128 units.
    EXPECT_EQ(
        QSizeF(shown.image->implicitWidth(), shown.image->implicitHeight()), QSizeF(256, 128));
    // Resized within its step: nothing is fetched again, and nothing is held.
    shown.root->setSize(QSizeF(120, 120));
    testsupport::spinFor(500ms);
    EXPECT_FALSE(shown.held->isVisible());
    EXPECT_EQ(
        QSizeF(shown.image->implicitWidth(), shown.image->implicitHeight()), QSizeF(256, 128));
}

} // namespace
