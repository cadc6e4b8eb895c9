/*
 * Checks the picture cache with real HTTP requests to a server on the loopback address. The
 * fixture registers the pictures and counts the requests that reach them, so a test can tell a
 * cached answer from a new one. Each test creates its own cache and uses runTask() to run a fetch
 * to its end.
 */
#include "support/loopback_http.h"
#include "support/task_runner.h"
#include "ui/image_cache.h"

#include "backend/backend_address.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Both fetches are started before either is awaited, so the second call meets the first one still
// under way. Awaiting the first at once would test just the finished entry.
QCoro::Task<QList<QByteArray>> fetchTogether(ImageCache &cache, QString a, QString b)
{
    auto first = cache.fetch(a);
    auto second = cache.fetch(b);
    QList<QByteArray> results;
    results.append(co_await first);
    results.append(co_await second);
    co_return results;
}

class ImageCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.server().Get(
            "/poster.jpg", [this](const httplib::Request &, httplib::Response &res) {
                ++posterFetches;
                // The delay keeps the first request open long enough for the second call to
                // arrive.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                res.set_content("poster-bytes", "image/jpeg");
            });
        server.server().Get("/flaky.jpg", [this](const httplib::Request &, httplib::Response &res) {
            if (++flakyFetches == 1) {
                res.status = 503;
                return;
            }
            res.set_content("second-time", "image/jpeg");
        });
        server.start();
    }

    testsupport::LoopbackHttp server;
    // Atomic because the handlers count on the server's threads while the test reads on its own.
    std::atomic<int> posterFetches { 0 };
    std::atomic<int> flakyFetches { 0 };
};

TEST_F(ImageCacheTest, OnePictureIsFetchedOnceForTheWholeWindow)
{
    ImageCache cache;
    const QString poster = server.baseUrl() + QStringLiteral("/poster.jpg");
    const auto both = testsupport::runTask(fetchTogether(cache, poster, poster));
    EXPECT_EQ(both, (QList<QByteArray> { "poster-bytes", "poster-bytes" }));
    EXPECT_EQ(testsupport::runTask(cache.fetch(poster)), QByteArray("poster-bytes"));
    // Three calls, one request: two shared the download and the third was answered from the cache.
    EXPECT_EQ(posterFetches.load(), 1);
    EXPECT_TRUE(cache.contains(poster));
}

TEST_F(ImageCacheTest, FailuresAreNotRemembered)
{
    ImageCache cache;
    const QString flaky = server.baseUrl() + QStringLiteral("/flaky.jpg");
    EXPECT_THROW(testsupport::runTask(cache.fetch(flaky)), HttpError);
    EXPECT_FALSE(cache.contains(flaky));
    // A remembered failure would throw again here; a new request reaches the handler's second
    // answer.
    EXPECT_EQ(testsupport::runTask(cache.fetch(flaky)), QByteArray("second-time"));
}

TEST_F(ImageCacheTest, RelativeAddressesAreTakenAgainstTheBackend)
{
    ImageCache cache;
    // Without a backend address there is nothing to complete the path with, so the fetch fails.
    EXPECT_THROW(testsupport::runTask(cache.fetch(QStringLiteral("/poster.jpg"))), HttpError);
    {
        // The address holds for this block, in which a path without a leading slash is completed
        // too.
        const ScopedBackendBaseUrl backend(server.baseUrl());
        EXPECT_EQ(testsupport::runTask(cache.fetch(QStringLiteral("poster.jpg"))),
            QByteArray("poster-bytes"));
    }
    EXPECT_THROW(testsupport::runTask(cache.fetch(QString())), HttpError);
}

TEST_F(ImageCacheTest, LeastRecentlyUsedPicturesLeaveAFullCache)
{
    server.server().Get(R"(/big/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content(
            std::string(40 * 1024, char('a' + std::stoi(req.matches[1]) % 26)), "image/png");
    });
    // Each picture has 40 KB, so two take 80 KB and a third would make 120 KB. Picture 0 was used
    // longest ago and has to go.
    ImageCache cache(100 * 1024); // room for two of them
    const QString base = server.baseUrl() + QStringLiteral("/big/");
    for (int i = 0; i < 3; ++i)
        testsupport::runTask(cache.fetch(base + QString::number(i)));
    EXPECT_FALSE(cache.contains(base + QStringLiteral("0")));
    EXPECT_TRUE(cache.contains(base + QStringLiteral("2")));
}

} // namespace
