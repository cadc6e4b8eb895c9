/*
 * Tests how a backend address is picked out of a text and how that text is fetched over HTTP. The
 * first test feeds strings straight to the parser. The fixture tests put an address into the
 * scoped package settings, run resolveBackendUrl against a loopback server and read the outcome
 * from backendBaseUrl(), since the task's result is not used. Server handlers run on other threads
 * and share the fixture's fields with the test body, so those are locked or atomic.
 */
#include "backend/backend_address.h"
#include "core/app_settings.h"
#include "support/loopback_http.h"
#include "support/task_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <mutex>
#include <vector>

namespace {

using testsupport::runTask;

TEST(BackendUrlText, FirstUsableLine)
{
    struct Case {
        const char *name;
        QString text;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        { "plain", "https://api.example.com", "https://api.example.com" },
        { "byte order mark", QString(QChar(0xFEFF)) + "http://a.example/api",
            "http://a.example/api" },
        { "comments and blanks first", "# backend\n\n  ; note\r\nhttp://b.example/v1\n",
            "http://b.example/v1" },
        { "first of two wins", "http://one.example\nhttp://two.example", "http://one.example" },
        { "other schemes skipped", "ftp://x.example\nfile:///etc/passwd\nhttps://ok.example",
            "https://ok.example" },
        { "scheme case ignored", "HTTPS://Up.Example/Path", "https://up.example/Path" },
        { "no host skipped", "http://\nhttp:///path\nhttp://h.example", "http://h.example" },
        { "trailing slashes removed", "http://c.example/api///", "http://c.example/api" },
        { "host and slash only", "https://d.example/", "https://d.example" },
        { "query and fragment kept", "http://e.example/a/?k=v#f", "http://e.example/a?k=v#f" },
        { "carriage returns", "junk\rhttp://f.example\r", "http://f.example" },
        { "surrounding space", "   http://g.example:8080/x  ", "http://g.example:8080/x" },
        { "nothing usable", "hello\nworld\n", std::nullopt },
        { "empty", "", std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseBackendUrlText(c.text), c.expected);
    }
}

class ResolveBackendUrl : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.server().Get(
            "/addr.txt", [this](const httplib::Request &req, httplib::Response &res) {
                std::lock_guard lock(mutex);
                underscores.push_back(req.get_param_value("_"));
                cacheControl.push_back(req.get_header_value("Cache-Control"));
                otherParam = req.get_param_value("k");
                // The leading comment line makes the parser skip something on every fetch. With an
                // empty body it is all that is left, so the fetch succeeds but yields no address.
                res.set_content("# address\n" + body, "text/plain");
            });
        server.server().Get("/missing.txt", [](const httplib::Request &, httplib::Response &res) {
            res.status = 404;
            // The error page holds a usable address, so a resolver that ignored the status would
            // be caught.
            res.set_content("http://should-not-be-used.example", "text/plain");
        });
        server.server().Get(
            R"(/hop/(\d+))", [this](const httplib::Request &req, httplib::Response &res) {
                // Counts down to 0: /hop/2 redirects to /hop/1, then to /hop/0, which answers with
                // the address.
                const int n = std::stoi(req.matches[1]);
                if (n == 0)
                    res.set_content("http://after-redirects.example", "text/plain");
                else
                    res.set_redirect(
                        server.baseUrl().toStdString() + "/hop/" + std::to_string(n - 1));
            });
        // An address text that never ends (of a type the server sends uncompressed).
        server.server().Get("/endless.txt", [](const httplib::Request &, httplib::Response &res) {
            const auto more = [](size_t, httplib::DataSink &sink) {
                // A usable line comes first, followed by 65,536 newlines in each chunk, so a body
                // that never ends has to be refused even though its beginning would parse.
                const std::string chunk = "http://endless.example\n" + std::string(64 << 10, '\n');
                return sink.write(chunk.data(), chunk.size());
            };
            res.set_chunked_content_provider("application/octet-stream", more);
        });
        // An address text at a byte every 50 ms that never ends: the receive time-out never
        // sees silence.
        server.server().Get("/drip.txt", [this](const httplib::Request &, httplib::Response &res) {
            res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink &sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return !stopDrip && sink.write("h", 1);
            });
        });
        server.start();
    }
    // This body runs before any member is destroyed, so a drip still being sent sees the flag
    // before the server is stopped.
    ~ResolveBackendUrl() override { stopDrip = true; }

    std::optional<QString> resolve(const QString &address)
    {
        const ScopedRuntimePackageConfig package({ "", address, "", 0 });
        // What an earlier discovery left must not survive this one.
        const ScopedBackendBaseUrl stale(QStringLiteral("http://stale.example"));
        runTask(resolveBackendUrl({ std::chrono::seconds(2), std::chrono::seconds(2) }));
        // Read while both scoped objects are alive, so their destructors cannot affect the result.
        std::optional<QString> found = backendBaseUrl();
        return found;
    }

    // Guards the body and the recorded request values; stopDrip is atomic and needs no lock.
    std::mutex mutex;
    std::string body = "http://backend.example/api/";
    std::vector<std::string> underscores;
    std::vector<std::string> cacheControl;
    std::string otherParam;
    std::atomic<bool> stopDrip { false };
    // Last, so that it stops first: its handler threads use the members above.
    testsupport::LoopbackHttp server;
};

TEST_F(ResolveBackendUrl, FetchesWithoutCacheAndParsesTheText)
{
    EXPECT_EQ(resolve(server.baseUrl() + "/addr.txt"), QString("http://backend.example/api"));
    // Keeps the requests at least 5 ms apart, so that a "_" value taken from a millisecond clock
    // would differ.
    testsupport::spinFor(std::chrono::milliseconds(5));
    EXPECT_EQ(resolve(server.baseUrl() + "/addr.txt?k=v"), QString("http://backend.example/api"));
    std::lock_guard lock(mutex);
    ASSERT_EQ(underscores.size(), 2u);
    EXPECT_FALSE(underscores[0].empty());
    EXPECT_NE(underscores[0], underscores[1]);
    // Each request overwrites otherParam, so this is the second one's: the address's own query
    // survives the added "_".
    EXPECT_EQ(otherParam, "v");
    EXPECT_EQ(cacheControl[0], "no-cache");
}

TEST_F(ResolveBackendUrl, FailuresLeaveNoAddress)
{
    EXPECT_EQ(resolve(server.baseUrl() + "/missing.txt"), std::nullopt);
    {
        // The lock must be released before resolve(), because the handler takes the same mutex to
        // answer.
        std::lock_guard lock(mutex);
        body.clear();
    }
    EXPECT_EQ(resolve(server.baseUrl() + "/addr.txt"), std::nullopt);
    EXPECT_EQ(resolve(QString()), std::nullopt);
    EXPECT_EQ(resolve("http://127.0.0.1:1/addr.txt"), std::nullopt);
    EXPECT_EQ(resolve("not a url at all"), std::nullopt);
    EXPECT_EQ(resolve(server.baseUrl() + "/endless.txt"), std::nullopt);
}

TEST_F(ResolveBackendUrl, ASlowDripEndsAtTheDeadline)
{
    const ScopedRuntimePackageConfig package({ "", server.baseUrl() + "/drip.txt", "", 0 });
    // Both 5 s limits outlast the 4 s given to runTask, so only the 500 ms deadline can end the
    // fetch in time, after about ten bytes.
    runTask(resolveBackendUrl({ std::chrono::seconds(5), std::chrono::seconds(5),
                std::chrono::milliseconds(500) }),
        std::chrono::seconds(4));
    EXPECT_EQ(backendBaseUrl(), std::nullopt);
}

TEST_F(ResolveBackendUrl, FollowsAtMostFiveRedirects)
{
    // Five redirects mean six requests, /hop/5 down to /hop/0; /hop/6 needs one redirect more.
    EXPECT_EQ(resolve(server.baseUrl() + "/hop/5"), QString("http://after-redirects.example"));
    EXPECT_EQ(resolve(server.baseUrl() + "/hop/6"), std::nullopt);
}

} // namespace
