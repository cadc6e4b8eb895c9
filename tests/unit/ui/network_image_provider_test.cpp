#include "support/loopback_http.h"
#include "support/task_runner.h"
#include "ui/network_image_provider.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>

#include <memory>

namespace {

// One picture of 200 x 100 pixels, served on loopback, decoded through the provider.
class NetworkImageProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(QColor(40, 90, 200));
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        server.server().Get("/wide.png", [this](const httplib::Request &, httplib::Response &res) {
            res.set_content(png.toStdString(), "image/png");
        });
        server.start();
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

} // namespace
