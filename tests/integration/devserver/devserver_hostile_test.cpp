// The reference backend against clients that mean harm: shapes that cost it CPU, slow clients
// that would take every worker, values that fool its queries, a header it would echo, and a
// data directory others may write.
#include "devserver_test_util.h"

#include "backend/backend_address.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

using namespace devserver_test;
using testing::HasSubstr;

namespace {

using Clock = std::chrono::steady_clock;

std::string manyKeys(int count)
{
    std::string text = "{\"keyword\":\"a\"";
    for (int i = 0; i < count; ++i)
        text += ",\"k" + std::to_string(i) + "\":1";
    return text + "}";
}

TEST(DevServerHostile, RequestsThatCostOrFoolTheServerAreRefusedByName)
{
    TestInstall install;
    DevServer server(install);
    const Json all = server.data("/api/v1/vod/search", { { "keyword", "a" }, { "limit", 100 } });

    struct Case {
        const char *what;
        std::string path;
        std::string plain;
        std::string message;
    };
    const Case cases[] = {
        // 10^5 keys cost 31 s of CPU in one request.
        { "10^5 keys", "/api/v1/vod/search", manyKeys(100000), "对象成员过多" },
        // SQLite ends the LIKE pattern at the NUL: every title matched.
        { "NUL in the keyword", "/api/v1/vod/search", std::string(R"({"keyword":"zz\u0000q"})"),
            "空字符" },
        { "NUL in a filter value", "/api/v1/vod/library",
            std::string(R"({"ptype":1,"filter":{"class":"\u0000"}})"), "空字符" },
        // 11 MB answered a generic 500.
        { "an 11 MB keyword", "/api/v1/vod/search",
            R"({"keyword":")" + std::string(11 << 20, 'k') + R"("})", "搜索关键词过长" },
    };
    auto c = rawClient(server);
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        const auto res = c.Post(
            t.path, keyHeaders(), sealedBytes(QByteArray::fromStdString(t.plain)), "text/plain");
        ASSERT_TRUE(res);
        const Json answer = opened(res->body);
        ASSERT_TRUE(answer.is_object()) << res->body.substr(0, 200);
        EXPECT_EQ(answer["code"], 400);
        EXPECT_THAT(text(answer, "msg"), HasSubstr(t.message));
    }
    EXPECT_TRUE(server.data("/api/v1/vod/search", { { "keyword", "zz" } }).empty());
    EXPECT_EQ(server.data("/api/v1/vod/search", { { "keyword", "a" }, { "limit", 100 } }), all);
}

TEST(DevServerHostile, AnswersNameTheServersOwnAddressWhateverTheHostHeader)
{
    TestInstall install;
    DevServer server(install);
    auto c = rawClient(server);
    const httplib::Headers forged = { { "Host", "evil.example:80" } };
    const auto addressText = c.Get("/backend.txt", forged);
    ASSERT_TRUE(addressText);
    EXPECT_EQ(parseBackendUrlText(QString::fromStdString(addressText->body)), server.baseUrl());
    EXPECT_THAT(addressText->body, testing::Not(HasSubstr("evil")));

    httplib::Headers headers = keyHeaders();
    headers.emplace("Host", "evil.example:80");
    const auto home = c.Post("/api/v1/pc/home", headers, sealed(Json::object()), "text/plain");
    ASSERT_TRUE(home);
    EXPECT_THAT(json::dump(opened(home->body)), testing::Not(HasSubstr("evil")));
    EXPECT_THAT(json::dump(opened(home->body)), HasSubstr(server.baseUrl().toStdString()));
}

int connectTo(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// 70 connections that each sent a header line every 2 s held every worker: nobody else got an
// answer. Each now has a bounded time for its request, after which the server hangs up.
TEST(DevServerHostile, SlowClientsAreCutOffAndOthersAreServed)
{
    TestInstall install;
    DevServer::Options options;
    options.extraArguments = { "--request-read-ms", "1500" };
    DevServer server(install, options);

    constexpr int kSlow = 70;
    std::vector<int> slow;
    for (int i = 0; i < kSlow; ++i) {
        const int s = connectTo(server.port());
        ASSERT_GE(s, 0);
        ::send(s, "GET /backend.txt HTTP/1.1\r\nHost: x\r\n", 37, MSG_NOSIGNAL);
        slow.push_back(s);
    }
    std::atomic<bool> stop { false };
    std::thread trickle([&] {
        for (int round = 0; round < 40 && !stop; ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            for (int s : slow)
                ::send(s, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    });

    // A new connection is served while the slow ones still trickle: it waits for a worker
    // that the first cut-off frees.
    httplib::Client fresh("127.0.0.1", server.port());
    fresh.set_read_timeout(5);
    const auto served = fresh.Get("/backend.txt");
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);

    // Every slow connection is hung up on, long before the trickle would have ended.
    const auto until = Clock::now() + std::chrono::seconds(8);
    int closed = 0;
    for (int s : slow) {
        char buffer[512];
        bool hungUp = false;
        while (!hungUp && Clock::now() < until) {
            pollfd p { s, POLLIN, 0 };
            if (::poll(&p, 1, 100) > 0) {
                const ssize_t n = ::recv(s, buffer, sizeof buffer, MSG_DONTWAIT);
                hungUp = n == 0 || (n < 0 && errno != EAGAIN);
            }
        }
        closed += hungUp;
    }
    stop = true;
    trickle.join();
    for (int s : slow)
        ::close(s);
    EXPECT_EQ(closed, kSlow);
    EXPECT_TRUE(server.data("/api/v1/pc/home").is_object());
}

mode_t modeOf(const QString &path)
{
    struct stat st { };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

TEST(DevServerHostile, TheDataDirectoryIsPrivate)
{
    TestInstall install;
    QTemporaryDir root;
    const QString data = root.filePath("data");
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0755), 0);
    {
        DevServer::Options options;
        options.dataDir = data;
        DevServer server(install, options);
        server.registerUser("hostile", "secret-1");
        EXPECT_EQ(modeOf(data), 0700u);
        for (const QString &name : QDir(data).entryList(QDir::Files)) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(modeOf(data + "/" + name) & 077, 0u);
        }
    }

    // Someone else's directory that others may write is refused, with the reason.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand a directory to another user";
    const QString foreign = root.filePath("foreign");
    ASSERT_TRUE(QDir().mkpath(foreign));
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(foreign).constData(), 0777), 0);
    QProcess refused;
    refused.start(install.executable("yarlo-devserver"),
        { "--port", "0", "--data", foreign, "--media", testsupport::sharedMediaDir() });
    ASSERT_TRUE(refused.waitForFinished(20000));
    EXPECT_EQ(refused.exitCode(), 1);
    EXPECT_THAT(refused.readAllStandardError().toStdString(),
        HasSubstr("belongs to another user and others may write it"));
}

} // namespace
