// The client against a hostile backend: every endpoint it calls, through each of the reference
// backend's injected failures, and the pictures it fetches. Whatever the answer, the call ends
// within its time-outs with a display text (a background load keeps or empties its data, as its
// behaviour says), and the next good answer works again.
//
// The time-outs are the test's own (PcApi takes them): a second of silence instead of 15 s.
// A 50 MB answer is cut off at the transport's 32 MiB limit: "服务器返回的数据过大".

#include "backend/pc_api.h"
#include "core/app_settings.h"
#include "core/errors.h"
#include "shell/gif_image_state.h"
#include "state/pc_state.h"
#include "support/dev_server.h"
#include "support/task_runner.h"
#include "support/test_install.h"
#include "ui/image_cache.h"

#include <gmock/gmock.h>

#include <QBuffer>
#include <QImageReader>

#include <functional>

namespace {

using namespace std::chrono_literals;
using testsupport::DevServer;
using testsupport::runTask;
using Failure = DevServer::Failure;

// How much slower than usual this run is (the sanitizer scripts set it).
int slowdown()
{
    bool ok = false;
    const int factor = qEnvironmentVariableIntValue("YARLO_TEST_SLOWDOWN", &ok);
    return ok && factor > 1 ? factor : 1;
}

// Far below the real ones, so that a sweep of every endpoint takes seconds, yet well above the
// slowest good answer on a loaded machine: a login hashes its password on purpose, and took
// more than 300 ms there.
const http::Timeouts kTestTimeouts { 2s * slowdown(), 1s * slowdown(), 20s * slowdown() };
const int kSlowerThanTheTimeouts = 2500 * slowdown();

struct Fault {
    const char *name;
    std::optional<Failure> failure; // none: an answer slower than the time-outs
    const char *text; // the display text of the call's failure
};

const Fault kFaults[] = {
    { "error envelope", Failure::Envelope, "服务器繁忙，请稍后再试" },
    { "HTTP 500", Failure::Http500, "服务器返回错误状态 500" },
    { "garbage", Failure::Garbage, "响应解码失败：不是有效的 Base64 文本" },
    { "encrypted array", Failure::JsonArray, "响应格式错误" },
    { "slower than the time-outs", std::nullopt, "网络请求超时" },
    { "cut off mid-way", Failure::CutOff, "服务器提前关闭了连接" },
    { "50 MB", Failure::Huge, "服务器返回的数据过大" },
};

// `times` < 0: until cleared (background loads of the same path may take a one-off fault
// first).
void inject(DevServer &server, const QString &path, const Fault &fault, int times = 1)
{
    if (fault.failure)
        server.injectFailure(path, *fault.failure, times);
    else
        server.injectLatency(path, kSlowerThanTheTimeouts, times);
}

// What a call gave: its data, or the display text it failed with.
struct Outcome {
    std::optional<Json> data;
    QString failure;
};

Outcome outcomeOf(QCoro::Task<Json> task)
{
    try {
        return { runTask(std::move(task), 30s), {} };
    } catch (const AppError &e) {
        return { std::nullopt, cleanError(e) };
    }
}

class HostileSweep : public testing::Test {
protected:
    void SetUp() override
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/yarlo-test-bus");
        m_install.useDataDirInThisProcess();
        m_server = std::make_unique<DevServer>(m_install);
        m_backend.emplace(m_server->baseUrl());
    }

    DevServer &server() { return *m_server; }

    QString registered(const QString &name)
    {
        const Json user = server().data(QStringLiteral("/api/v1/user/registe"),
            Json { { "username", name.toStdString() }, { "password", "pass-1234" } });
        return json::text(user["token"]);
    }

    testsupport::TestInstall m_install;
    std::unique_ptr<DevServer> m_server;
    std::optional<ScopedBackendBaseUrl> m_backend;
};

// The transport over every endpoint of the system, the player's, the danmaku's and the rooms'
// among them: each fault fails with its text, and the next call answers as a call without the
// fault did.
TEST_F(HostileSweep, EveryEndpointThroughEveryFault)
{
    const QString token = registered(QStringLiteral("sweeper"));
    const Json room = server().data(QStringLiteral("/api/v1/watch/create"),
        Json { { "vod_id", 101 }, { "vod_name", "A" } }, token);
    const Json vod = { { "vod_id", 101 }, { "vod_name", "A" } };
    struct Endpoint {
        const char *path;
        Json body;
    };
    const Endpoint endpoints[] = {
        { "/api/v1/pc/home", Json::object() },
        { "/api/v1/load/config", Json::object() },
        { "/api/v1/user/user_info", Json::object() },
        { "/api/v1/app/upgrade", { { "platform", "pc" } } },
        { "/api/v1/vod/library", { { "ptype", 1 }, { "page", 1 }, { "limit", 18 } } },
        { "/api/v1/vod/search", { { "keyword", "星" } } },
        { "/api/v1/watch/search", { { "room_code", json::at(room, "room_code") } } },
        { "/api/v3/vod/vodinfo", { { "vod", 101 } } },
        { "/api/v1/vod/lovevod", { { "action", "add" }, { "vods", Json::array({ vod }) } } },
        { "/api/v1/vod/historyvod", { { "action", "getlist" }, { "vods", Json::array() } } },
        { "/api/v1/user/login", { { "username", "sweeper" }, { "password", "pass-1234" } } },
        { "/api/v1/user/registe", { { "username", "" }, { "password", "" } } },
        { "/api/v1/vod/analysis", { { "url", "http://nowhere.example/x.m3u8" } } },
        { "/api/v1/vod/comments", { { "vod_id", 101 } } },
        { "/api/v1/vod/comment_add", { { "vod_id", 101 }, { "content", "好看" } } },
        { "/api/v1/vod/periphery", { { "vod_id", 101 } } },
        { "/api/v1/vod/danmaku", { { "vod_id", 101 }, { "episode_key", "k" } } },
        { "/api/v1/vod/danmaku_add", { { "vod_id", 101 }, { "content", "前方高能" } } },
        { "/api/v1/watch/create", { { "vod_id", 101 } } },
        { "/api/v1/watch/join", { { "room_code", json::at(room, "room_code") } } },
        { "/api/v1/watch/state", { { "room_code", json::at(room, "room_code") } } },
        { "/api/v1/watch/sync", { { "room_code", json::at(room, "room_code") } } },
        { "/api/v1/watch/message", { { "room_code", json::at(room, "room_code") } } },
        { "/api/v1/watch/leave", { { "room_code", "00000000" } } },
    };
    const PcApi api(server().baseUrl(), kTestTimeouts);
    for (const Endpoint &endpoint : endpoints) {
        const QString path = QString::fromLatin1(endpoint.path);
        SCOPED_TRACE(endpoint.path);
        const Outcome baseline = outcomeOf(api.post(path, endpoint.body, token));
        for (const Fault &fault : kFaults) {
            SCOPED_TRACE(fault.name);
            inject(server(), path, fault);
            const Outcome failed = outcomeOf(api.post(path, endpoint.body, token));
            EXPECT_FALSE(failed.data.has_value());
            EXPECT_EQ(failed.failure.toStdString(), fault.text);
            const Outcome again = outcomeOf(api.post(path, endpoint.body, token));
            // Answers that change with each call (a room's clock, ids) are compared by kind.
            EXPECT_EQ(again.data.has_value(), baseline.data.has_value());
            EXPECT_EQ(again.failure.isEmpty(), baseline.failure.isEmpty())
                << again.failure.toStdString();
        }
        server().clearFaults();
    }
}

// The main window's own operations: start-up, shelves, catalogue, search, details, favourites
// and the account, each under every fault, then once more with good answers.
TEST_F(HostileSweep, MainWindowOperationsKeepRunningAndRecover)
{
    PcState state(PcApi(server().baseUrl(), kTestTimeouts));
    runTask(state.restore());
    runTask(state.bootstrap());
    ASSERT_TRUE(state.ready());
    const Json category = state.categories().value(0);
    const Vod title = state.recommendVods().value(0);
    ASSERT_GT(title.id(), 0);

    struct Operation {
        const char *path;
        std::function<QString()> run; // the display text a user action failed with, if any
        std::function<void(bool)> check; // after the fault (false) and after a good answer
    };
    const Operation operations[] = {
        { "/api/v1/pc/home",
            [&] {
                runTask(state.refresh(), 30s);
                return QString();
            },
            [&](bool good) {
                EXPECT_EQ(state.ready(), good);
                EXPECT_FALSE(state.loading());
                EXPECT_EQ(state.statusMessage(), good ? QString() : PcState::kNoContentMessage);
            } },
        { "/api/v1/load/config",
            [&] {
                runTask(state.refresh(), 30s);
                return QString();
            },
            [&](bool) {
                EXPECT_TRUE(state.ready());
                EXPECT_TRUE(state.appConfig().is_object());
            } },
        { "/api/v1/app/upgrade",
            [&] {
                runTask(state.refresh(), 30s);
                return QString();
            },
            [&](bool good) {
                EXPECT_TRUE(state.ready());
                if (!good) {
                    EXPECT_EQ(state.upgradeInfo(), Json::object());
                }
            } },
        { "/api/v1/vod/library",
            [&] {
                runTask(state.loadCategory(category), 30s);
                return QString();
            },
            [&](bool good) { EXPECT_EQ(state.categoryVods().isEmpty(), !good); } },
        { "/api/v1/vod/search",
            [&] {
                runTask(state.search(title.name()), 30s);
                return QString();
            },
            // A failed search falls back to the recommended titles of that name.
            [&](bool) { EXPECT_FALSE(state.searchVods().isEmpty()); } },
        { "/api/v3/vod/vodinfo",
            [&] {
                const Vod detailed = runTask(state.details(title), 30s);
                EXPECT_EQ(detailed.id(), title.id());
                return QString();
            },
            [&](bool) { EXPECT_TRUE(state.ready()); } },
        { "/api/v1/user/login",
            [&] {
                try {
                    runTask(
                        state.login(QStringLiteral("sweeper2"), QStringLiteral("pass-1234")), 30s);
                } catch (const AppError &e) {
                    return cleanError(e);
                }
                return QString();
            },
            [&](bool good) { EXPECT_EQ(state.isLogin(), good); } },
    };
    registered(QStringLiteral("sweeper2"));
    for (const Operation &operation : operations) {
        const QString path = QString::fromLatin1(operation.path);
        SCOPED_TRACE(operation.path);
        for (const Fault &fault : kFaults) {
            SCOPED_TRACE(fault.name);
            if (state.isLogin())
                runTask(state.logout());
            inject(server(), path, fault, -1);
            const QString shown = operation.run();
            // Only the user's own action shows its failure; the background loads swallow it.
            if (path.endsWith(QLatin1String("login")))
                EXPECT_EQ(shown.toStdString(), fault.text);
            else
                EXPECT_TRUE(shown.isEmpty());
            operation.check(false);
            server().clearFaults();
            EXPECT_EQ(operation.run().toStdString(), "");
            operation.check(true);
        }
    }
}

// Pictures come through the one image cache: a declared size of 10 GiB, a body cut off,
// a truncated GIF, an address of another scheme. Each fails (or decodes to nothing) and the
// next fetch of a good picture works.
TEST_F(HostileSweep, PicturesThatCannotBeHad)
{
    ImageCache cache;
    const QString poster = server().baseUrl() + QStringLiteral("/media/posters/101.jpg");
    const QString gif = server().baseUrl() + QStringLiteral("/media/hero/101.gif");
    const auto failureOf = [&](const QString &address) {
        try {
            runTask(cache.fetch(address), 30s);
        } catch (const AppError &e) {
            return cleanError(e).toStdString();
        }
        return std::string("(fetched)");
    };

    server().injectFailure(QStringLiteral("/media/posters/*"), Failure::HugeDeclared, 1);
    EXPECT_EQ(failureOf(poster), "服务器返回的数据过大");
    server().injectFailure(QStringLiteral("/media/hero/*"), Failure::CutOff, 1);
    EXPECT_EQ(failureOf(gif), "服务器提前关闭了连接");
    for (const char *address :
        { "ftp://127.0.0.1/x.jpg", "gopher://127.0.0.1/x", "javascript:1" }) {
        SCOPED_TRACE(address);
        EXPECT_NE(failureOf(QString::fromLatin1(address)), "(fetched)");
    }

    // A GIF whose bytes stop half-way (served whole, as some servers do): no run length, and
    // the decoder gives up without harm.
    const QByteArray whole = runTask(cache.fetch(gif), 30s);
    ASSERT_TRUE(imm::gifFrameTimeSum(whole).has_value());
    QByteArray half = whole.left(whole.size() / 2);
    EXPECT_FALSE(imm::gifFrameTimeSum(half).has_value());
    QBuffer buffer(&half);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    for (int frame = 0; frame < 1000 && reader.canRead(); ++frame)
        reader.read();

    EXPECT_FALSE(runTask(cache.fetch(poster), 30s).isEmpty());
}

} // namespace
