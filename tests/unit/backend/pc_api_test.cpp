#include "support/envelope_server.h"

#include "backend/backend_address.h"
#include "backend/crypto.h"
#include "backend/pc_api.h"
#include "core/build_keys.h"
#include "core/errors.h"
#include "support/task_runner.h"

#include <gmock/gmock.h>

#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

using backendtest::EnvelopeServer;
using backendtest::sealedAnswer;
using testing::StartsWith;

namespace {

using namespace std::chrono_literals;

Json runPost(
    const PcApi &api, const QString &path, Json body = Json::object(), const QString &token = {})
{
    return testsupport::runTask(api.post(path, std::move(body), token), 20s);
}

// The display text of the failure when the call failed with an E, else a description of what
// happened instead.
template <typename E> std::string failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const E &e) {
        return cleanError(e).toStdString();
    } catch (const std::exception &e) {
        return std::string("(another error) ") + e.what();
    }
    return "(no failure)";
}

} // namespace

TEST(PcApiRequest, BodyAndHeadersOnTheWireWithAndWithoutToken)
{
    EnvelopeServer server;
    server.answer(R"({"code":0,"data":null})");
    const PcApi api(server.baseUrl());

    struct Case {
        const char *name;
        Json body;
        QString token;
        std::string expectedPlaintext;
    };
    const std::vector<Case> cases = {
        { "no token", Json::parse(R"({"page":1,"kw":"山"})"), QString(),
            R"({"page":1,"kw":"山"})" },
        // A stale token in the caller's map is replaced in place, not duplicated.
        { "token replaces auth_token", Json::parse(R"({"auth_token":"old","vod_id":9})"),
            QStringLiteral("tok-1"), R"({"auth_token":"tok-1","vod_id":9})" },
        { "token added", Json::object(), QStringLiteral("tok-2"), R"({"auth_token":"tok-2"})" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Json callersCopy = c.body;
        runPost(api, QStringLiteral("/api/v1/vod/search"), c.body, c.token);
        EXPECT_EQ(c.body, callersCopy);

        const auto received = server.requests().back();
        EXPECT_EQ(received.method, "POST");
        EXPECT_EQ(received.path, "/api/v1/vod/search");
        EXPECT_EQ(received.header("XRequestKey"), build::requestKey().toStdString());
        EXPECT_EQ(received.header("src"), "1011");
        EXPECT_EQ(received.header("Content-Type"), "text/plain");
        if (c.token.isEmpty())
            EXPECT_FALSE(received.hasHeader("Authorization"));
        else
            EXPECT_EQ(received.header("Authorization"), "Bearer " + c.token.toStdString());
        // The whole body is standard, padded Base64 of the encrypted JSON text.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9+/]+={0,2}$"))
                        .match(QString::fromStdString(received.body))
                        .hasMatch())
            << received.body;
        EXPECT_EQ(received.body.size() % 4, 0u);
        EXPECT_EQ(received.plaintext, c.expectedPlaintext);
    }
}

TEST(PcApiRequest, WireBodyMatchesAnIndependentCipher)
{
    // Produced once by a separate AES implementation (Python's `cryptography`) from the JSON
    // text below, with key and IV "KESTROVAYARLOKEY".
    if (build::bodyKey() != "KESTROVAYARLOKEY")
        GTEST_SKIP() << "built with another body key";
    EnvelopeServer server;
    server.answer(R"({"code":0})");
    runPost(PcApi(server.baseUrl()), QStringLiteral("/api/v1/vod/search"),
        Json::parse(R"({"page":1,"kw":"测试"})"), QStringLiteral("tok"));
    EXPECT_EQ(server.requests().back().body,
        "8GKRRSkTsTpgyqxhM9HmqrkYewd78yAFP+SnDo2oo5cHjXVE0fLwIYvI//7a1mz8");
}

TEST(PcApiAnswer, EnvelopesAndTheirResults)
{
    EnvelopeServer server;
    const PcApi api(server.baseUrl());

    enum class Outcome { Data, Api, Format, Decode, Http };
    struct Case {
        const char *name;
        QByteArray answer;
        int status;
        Outcome outcome;
        const char *expected; // JSON text of the data, or the error's display text
    };
    const QByteArray okObject = R"({"code":0,"msg":"成功","data":{"vod_id":1}})";
    const QByteArray urlSafe = sealedAnswer(R"({"code":0,"data":"??>>??>>"})", true);
    ASSERT_TRUE(urlSafe.contains('-') || urlSafe.contains('_')) << urlSafe.constData();

    const std::vector<Case> cases = {
        { "plain", okObject, 200, Outcome::Data, R"({"vod_id":1})" },
        { "plain with white space", " \r\n\t" + okObject + "\n\n ", 200, Outcome::Data,
            R"({"vod_id":1})" },
        { "plain with wide spaces", "\u3000" + okObject + "\u3000", 200, Outcome::Data,
            R"({"vod_id":1})" },
        { "plain after a byte order mark", "\xef\xbb\xbf" + okObject + "\n", 200, Outcome::Data,
            R"({"vod_id":1})" },
        { "encrypted after a byte order mark", "\xef\xbb\xbf" + sealedAnswer(okObject), 200,
            Outcome::Data, R"({"vod_id":1})" },
        { "encrypted", sealedAnswer(okObject), 200, Outcome::Data, R"({"vod_id":1})" },
        { "encrypted, URL-safe, line breaks", "\n" + urlSafe + "\r\n", 200, Outcome::Data,
            R"("??>>??>>")" },
        { "code as text", R"({"code":"0","data":[1,"2"]})", 200, Outcome::Data, R"([1,"2"])" },
        { "code as padded text", R"({"code":" 0 ","data":true})", 200, Outcome::Data, "true" },
        { "code in hexadecimal", R"({"code":"0x0","data":1})", 200, Outcome::Data, "1" },
        { "data missing", R"({"code":0,"msg":"ok"})", 200, Outcome::Data, "null" },
        { "data null", R"({"code":0,"data":null})", 200, Outcome::Data, "null" },
        { "code 0.0 with msg", R"({"code":0.0,"msg":"参数错误"})", 200, Outcome::Api, "参数错误" },
        { "code 0.0 without msg", R"({"code":0.0,"data":1})", 200, Outcome::Api, "请求失败" },
        { "code missing", R"({"data":{"a":1}})", 200, Outcome::Api, "请求失败" },
        { "code missing with msg", R"({"msg":"请先登录"})", 200, Outcome::Api, "请先登录" },
        { "code null", R"({"code":null,"msg":null})", 200, Outcome::Api, "请求失败" },
        { "code not a number", R"({"code":"ok","msg":"x"})", 200, Outcome::Api, "x" },
        { "code 401", R"({"code":401,"msg":"登录已过期"})", 200, Outcome::Api, "登录已过期" },
        { "msg a number", R"({"code":1,"msg":404})", 200, Outcome::Api, "404" },
        { "msg a real", R"({"code":1,"msg":2.5})", 200, Outcome::Api, "2.5" },
        { "msg with prefix", R"({"code":1,"msg":"Exception: 库存不足"})", 200, Outcome::Api,
            "库存不足" },
        { "encrypted error", sealedAnswer(R"({"code":-1,"msg":"服务器维护中"})"), 200, Outcome::Api,
            "服务器维护中" },
        { "encrypted array", sealedAnswer(R"([{"code":0}])"), 200, Outcome::Format,
            "响应格式错误" },
        { "encrypted text", sealedAnswer(R"("hello")"), 200, Outcome::Format, "响应格式错误" },
        // Not beginning with "{", a plain array is taken for Base64 and fails as such.
        { "plain array", R"([{"code":0}])", 200, Outcome::Decode,
            "响应解码失败：不是有效的 Base64 文本" },
        { "Base64 alphabet but not a whole block", "null", 200, Outcome::Decode,
            "解密失败：密文长度无效" },
        { "empty", "", 200, Outcome::Decode, "服务器返回了空响应" },
        { "white space only", " \n ", 200, Outcome::Decode, "服务器返回了空响应" },
        { "not JSON", "{\"code\":0,", 200, Outcome::Decode, "响应不是有效的 JSON" },
        { "encrypted, not JSON", sealedAnswer("<html>"), 200, Outcome::Decode,
            "响应不是有效的 JSON" },
        // Two megabytes of brackets: refused whole, before anything walks it and runs out of
        // stack (the message is text-formed, so it would be walked at once).
        { "message nested a million deep",
            R"({"code":1,"msg":)" + QByteArray(1 << 20, '[') + QByteArray(1 << 20, ']') + "}", 200,
            Outcome::Decode, "响应的 JSON 嵌套层数过多" },
        { "encrypted data nested a million deep",
            sealedAnswer(
                R"({"code":0,"data":)" + QByteArray(1 << 20, '[') + QByteArray(1 << 20, ']') + "}"),
            200, Outcome::Decode, "响应的 JSON 嵌套层数过多" },
        { "non-UTF-8, not Base64", "\xff\xfe\x01", 200, Outcome::Decode,
            "响应解码失败：不是有效的 Base64 文本" },
        // Bytes that are not UTF-8 inside a JSON text are replaced, never fatal.
        { "non-UTF-8 message", "{\"code\":1,\"msg\":\"\xff坏\"}", 200, Outcome::Api,
            "\xef\xbf\xbd坏" },
        { "encrypted non-UTF-8 data", sealedAnswer("{\"code\":0,\"data\":\"a\xc3(\"}"), 200,
            Outcome::Data, "\"a\xef\xbf\xbd(\"" },
        { "status 500 with an envelope", okObject, 500, Outcome::Http, "服务器返回错误状态 500" },
        { "status 404", "", 404, Outcome::Http, "服务器返回错误状态 404" },
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.answer(c.answer, c.status);
        const auto call = [&] { return runPost(api, QStringLiteral("/api/v1/pc/home")); };
        switch (c.outcome) {
        case Outcome::Data:
            try {
                EXPECT_EQ(call(), Json::parse(c.expected));
            } catch (const std::exception &e) {
                ADD_FAILURE() << e.what();
            }
            break;
        case Outcome::Api:
            EXPECT_EQ(failureOf<ApiError>(call), c.expected);
            break;
        case Outcome::Format:
            EXPECT_EQ(failureOf<ResponseFormatError>(call), c.expected);
            break;
        case Outcome::Decode:
            EXPECT_THAT(failureOf<ResponseDecodeError>(call), StartsWith(c.expected));
            break;
        case Outcome::Http:
            EXPECT_EQ(failureOf<HttpError>(call), c.expected);
            break;
        }
    }
}

TEST(PcApiAnswer, ReadsAnswersOfAnIndependentCipher)
{
    // Encrypted once by Python's `cryptography` under "KESTROVAYARLOKEY": a UTF-8 object in the
    // URL-safe alphabet, and a 32-byte text whose padding fills a whole block.
    if (build::bodyKey() != "KESTROVAYARLOKEY")
        GTEST_SKIP() << "built with another body key";
    EnvelopeServer server;
    const PcApi api(server.baseUrl());
    server.answer("2Yx9yUago99YKtNtVOyBt93IFjabp7xXBJ1D-GMD6mr2LOtUN3CaOZBCsXEsxgmAPhjhOrJCz5My1HO3"
                  "OSdT-k0eKsoasyh0BqnYvwQIBIQ=");
    EXPECT_EQ(runPost(api, QStringLiteral("/api/v3/vod/vodinfo")),
        Json::parse(R"({"vod_id":7,"vod_name":"山海"})"));
    server.answer("17JHjY0iiVVEid2yRzIjQ7Lfiq6Jpdo6bk0+cj6SDHhn4vrRvbXcsL3NO4QUdz3/");
    EXPECT_EQ(runPost(api, QStringLiteral("/api/v3/vod/vodinfo")), Json("abcdefghijkl"));
}

TEST(PcApiAvailability, NoBaseAddressSendsNothing)
{
    EnvelopeServer server;
    server.answer(R"({"code":0,"data":1})");

    const ScopedBackendBaseUrl none(std::nullopt);
    const PcApi createdWithout;
    // The address is captured at creation: one found later does not revive this instance.
    setBackendBaseUrl(server.baseUrl());
    const PcApi explicitlyNone(std::nullopt);
    const PcApi explicitlyEmpty(QString(""));

    for (const PcApi *api : { &createdWithout, &explicitlyNone, &explicitlyEmpty }) {
        EXPECT_FALSE(api->isAvailable());
        EXPECT_EQ(failureOf<BackendUnavailableException>([&] {
            runPost(*api, QStringLiteral("/api/v1/pc/home"), Json::object(), QStringLiteral("tok"));
        }),
            "后端连接不可用");
    }
    EXPECT_TRUE(server.requests().empty());

    // And the other way round: an instance keeps its address when the process loses it.
    const PcApi createdWith;
    setBackendBaseUrl(std::nullopt);
    EXPECT_TRUE(createdWith.isAvailable());
    EXPECT_EQ(runPost(createdWith, QStringLiteral("/api/v1/pc/home")), Json(1));
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(PcApiAvailability, DefaultTimeouts)
{
    const PcApi api(QStringLiteral("http://127.0.0.1:9"));
    EXPECT_EQ(api.timeouts().connect, 8s);
    EXPECT_EQ(api.timeouts().receive, 15s);
}

TEST(PcApiTimeouts, ConnectTimeoutAgainstAServerThatNeverAccepts)
{
    // A listening socket with a full accept queue: the kernel drops further connection
    // attempts, so connecting hangs exactly like an unreachable host.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address);
        fillers.push_back(s);
    }
    testsupport::spinFor(100ms);

    const PcApi api(QStringLiteral("http://127.0.0.1:%1").arg(ntohs(address.sin_port)),
        http::Timeouts { 300ms, 5s });
    EXPECT_EQ(failureOf<HttpError>([&] { runPost(api, QStringLiteral("/api/v1/pc/home")); }),
        "连接服务器超时");

    for (int s : fillers)
        ::close(s);
    ::close(listener);
}

TEST(PcApiTimeouts, ReceiveTimeoutAgainstAServerThatNeverAnswers)
{
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    testsupport::LoopbackHttp silent;
    silent.server().Post(".*", [&](const httplib::Request &, httplib::Response &res) {
        std::unique_lock lock(mutex);
        released.wait_for(lock, 10s, [&] { return release; });
        res.set_content(R"({"code":0})", "text/plain");
    });
    silent.start();

    const PcApi api(silent.baseUrl(), http::Timeouts { 5s, 300ms });
    EXPECT_EQ(failureOf<HttpError>([&] { runPost(api, QStringLiteral("/api/v1/pc/home")); }),
        "网络请求超时");
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
}

TEST(PcApiAnswer, AnswersPastTheSizeLimitAreCutOff)
{
    // A large real answer still arrives; one past the limit, with or without a length, and one
    // that never ends are cut off instead of filling the memory. Random text of a type the test
    // server does not compress, so that the limit meets the bytes as they were sent.
    constexpr char kUncompressed[] = "application/octet-stream";
    const std::string noise = crypto::base64Encode(crypto::randomBytes(3 << 20)).toStdString();
    std::string large = R"({"code":0,"data":")";
    for (int i = 0; i < 5; ++i)
        large += noise;
    large += "\"}";
    testsupport::LoopbackHttp server;
    server.server().Post("/large", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(large, kUncompressed);
    });
    server.server().Post("/too-large", [&](const httplib::Request &, httplib::Response &res) {
        std::string body;
        while (body.size() <= (32u << 20))
            body += noise;
        res.set_content(body, kUncompressed);
    });
    server.server().Post("/endless", [&](const httplib::Request &, httplib::Response &res) {
        res.set_chunked_content_provider(kUncompressed, [&](size_t, httplib::DataSink &sink) {
            return sink.write(noise.data(), noise.size());
        });
    });
    server.start();

    const PcApi api(server.baseUrl());
    EXPECT_EQ(runPost(api, QStringLiteral("/large")).get_ref<const std::string &>().size(),
        5 * noise.size());
    for (const char *path : { "/too-large", "/endless" }) {
        SCOPED_TRACE(path);
        EXPECT_EQ(failureOf<HttpError>([&] { runPost(api, QString::fromLatin1(path)); }),
            "服务器返回的数据过大");
    }
}

// One byte a second never lets the receive time-out (silence) fire; the overall deadline ends
// the request all the same.
TEST(PcApiTimeouts, ASlowDripMeetsTheOverallDeadline)
{
    std::atomic<bool> stop { false };
    testsupport::LoopbackHttp drip;
    drip.server().Post(".*", [&](const httplib::Request &, httplib::Response &res) {
        res.set_chunked_content_provider("text/plain", [&](size_t, httplib::DataSink &sink) {
            std::this_thread::sleep_for(50ms);
            return !stop && sink.write(" ", 1);
        });
    });
    drip.start();

    const PcApi api(drip.baseUrl(), http::Timeouts { 5s, 5s, 600ms });
    EXPECT_EQ(failureOf<HttpError>([&] { runPost(api, QStringLiteral("/api/v1/pc/home")); }),
        "网络请求超时");
    EXPECT_EQ(http::Timeouts {}.deadline(), 23s) << "connect and receive, one after the other";
    stop = true;
}
