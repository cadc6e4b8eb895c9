// The envelope of the reference backend: encrypted and plain answers, and error envelopes with
// Chinese messages for every kind of bad request, after which the server keeps serving.

#include "devserver_test_util.h"

#include "backend/backend_address.h"

using namespace devserver_test;
using testing::HasSubstr;

// Checks how the server wraps its answers and what it says when it refuses a request. The tests
// send raw or helper-built requests to a DevServer of their own, unwrap the reply and compare its
// code and msg. Refusals are followed from the outside in: transport and decoding first, then
// field types, then the login. The last test runs the executable without the DevServer helper,
// because exit codes and printed output are what it looks at.
TEST(DevServerEnvelope, AnswersAreEncryptedByDefaultAndInClearWhenAsked)
{
    for (const bool plain : { false, true }) {
        TestInstall install;
        DevServer server(install, DevServer::Options { {}, plain, {} });
        auto c = rawClient(server);
        const auto res
            = c.Post("/api/v1/load/config", keyHeaders(), sealed(Json::object()), "text/plain");
        // The result is empty when no response arrived at all, and using it then would be
        // undefined, so this check has to be fatal.
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        // The raw body is looked at before opened() gets it, because opened() reads both forms and
        // would hide which one was sent. A leading brace means clear text, so it must be there
        // exactly when plain is true.
        EXPECT_EQ(QByteArray::fromStdString(res->body).trimmed().startsWith('{'), plain);
        const Json answer = opened(res->body);
        EXPECT_EQ(answer["code"], 0);
        EXPECT_EQ(answer["msg"], "ok");
        EXPECT_EQ(answer["data"]["appSlogan"], "海量好片，随心畅看");
    }
}

TEST(DevServerEnvelope, MalformedRequestsGetErrorEnvelopesAndTheServerKeepsServing)
{
    TestInstall install;
    DevServer server(install);
    struct Case {
        const char *what;
        const char *method;
        std::string path;
        bool withKey;
        std::string body;
        std::string message;
    };
    // The rows fail at successive stages, and the message tells which stage refused. For example,
    // the short cipher is valid Base64 for ten bytes, so it gets past decoding and fails in
    // decryption, while the truncated object decrypts well and fails in parsing. The empty body is
    // refused at the Base64 stage.
    const Case cases[] = {
        { "no request key", "POST", "/api/v1/pc/home", false, sealed(Json::object()),
            "访问密钥无效" },
        { "not Base64", "POST", "/api/v1/pc/home", true, "%%%not-base64%%%", "Base64" },
        { "cipher of a wrong length", "POST", "/api/v1/pc/home", true,
            crypto::base64Encode("0123456789").toStdString(), "解密失败" },
        { "not JSON", "POST", "/api/v1/pc/home", true, sealedBytes("{\"a\":"), "不是有效的 JSON" },
        { "JSON but not an object", "POST", "/api/v1/pc/home", true, sealed(Json::array({ 1 })),
            "必须是 JSON 对象" },
        // The request record walks the body to blank its secrets: this one must not get there.
        { "nested a million deep", "POST", "/api/v1/vod/search", true,
            sealedBytes(
                "{\"keyword\":" + QByteArray(1 << 20, '[') + QByteArray(1 << 20, ']') + "}"),
            "嵌套层数过多" },
        { "empty body", "POST", "/api/v1/pc/home", true, "", "Base64" },
        { "unknown path", "POST", "/api/v1/nothing/here", true, sealed(Json::object()),
            "接口不存在" },
        { "wrong method", "GET", "/api/v1/pc/home", true, "", "POST" },
    };
    auto c = rawClient(server);
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        httplib::Headers headers = t.withKey ? keyHeaders() : httplib::Headers {};
        // A row without the key still sends an XRequestKey header, but with a wrong value, so it
        // is the value that has to be refused.
        if (!t.withKey)
            headers.emplace("XRequestKey", "wrongvalue");
        // The GET row sends no body, so its empty body field is not used.
        const auto res = std::string(t.method) == "GET"
            ? c.Get(t.path, headers)
            : c.Post(t.path, headers, t.body, "text/plain");
        ASSERT_TRUE(res);
        // These refusals travel inside the envelope: even an unknown path or a wrong method
        // answers HTTP 200, and only the code in the body is nonzero.
        EXPECT_EQ(res->status, 200);
        const Json answer = opened(res->body);
        // Indexing by key needs an object, so an array or an unparsable body has to stop the test
        // here, with the raw text printed.
        ASSERT_TRUE(answer.is_object()) << res->body;
        EXPECT_NE(answer["code"], 0);
        EXPECT_THAT(text(answer, "msg"), HasSubstr(t.message));
    }

    // What the HTTP layer refuses before any handler runs still comes as an envelope that says
    // what went wrong.
    const auto tooLarge
        = c.Post("/api/v1/vod/search", keyHeaders(), std::string(17 << 20, 'A'), "text/plain");
    ASSERT_TRUE(tooLarge);
    // The body is 17 << 20, or 17,825,792 bytes. Unlike the cases above, this refusal shows in the
    // HTTP status too, yet its body still opens as an envelope.
    EXPECT_EQ(tooLarge->status, 413);
    EXPECT_EQ(text(opened(tooLarge->body), "msg"), "请求数据过大");

    EXPECT_TRUE(server.isRunning());
    // A running process could still be stuck, so a normal request has to be answered as well.
    EXPECT_TRUE(server.data("/api/v1/pc/home").is_object());
}

TEST(DevServerEnvelope, WrongTypesAndMissingFieldsNameTheField)
{
    TestInstall install;
    DevServer server(install);
    // Some of these endpoints check the login and would answer 401 without a token, before the
    // field under test could be named.
    const QString token = server.registerUser("typist", "secret-1");
    struct Case {
        const char *path;
        Json body;
        std::string message;
    };
    // The rows go from a missing field to a wrong type, then to a wrong value inside a container.
    // For vods, the string "101" is not an array, while [7] is an array whose element has the
    // wrong type; both must name vods.
    const Case cases[] = {
        { "/api/v1/vod/library", {}, "缺少参数：ptype" },
        { "/api/v1/vod/library", { { "ptype", "abc" } }, "参数格式错误：ptype" },
        { "/api/v1/vod/library", { { "ptype", 1 }, { "filter", Json::array() } },
            "参数格式错误：filter" },
        { "/api/v1/vod/library", { { "ptype", 1 }, { "page", Json::object() } },
            "参数格式错误：page" },
        { "/api/v1/vod/library", { { "ptype", 1 }, { "filter", { { "area", Json::array() } } } },
            "筛选值格式错误" },
        { "/api/v1/vod/search", { { "keyword", Json::object() } }, "参数格式错误：keyword" },
        { "/api/v3/vod/vodinfo", { { "vod", true } }, "参数格式错误：vod" },
        { "/api/v1/vod/lovevod", { { "action", "add" }, { "vods", "101" } }, "参数格式错误：vods" },
        { "/api/v1/vod/lovevod", { { "action", "add" }, { "vods", Json::array({ 7 }) } },
            "参数格式错误：vods" },
        { "/api/v1/vod/historyvod", { { "vods", Json::array() } }, "缺少参数：action" },
        { "/api/v1/vod/danmaku_add",
            { { "vod_id", 101 }, { "content", "好" }, { "episode_key", "k" },
                { "position_seconds", "abc" } },
            "参数格式错误：position_seconds" },
        { "/api/v1/watch/create", { { "vod_id", 101 }, { "is_playing", "maybe" } },
            "参数格式错误：is_playing" },
        { "/api/v1/user/login", { { "username", "typist" } }, "缺少参数：password" },
        { "/api/v1/vod/analysis", { { "playurl", "x" }, { "analysisList", "kvod" } },
            "参数格式错误：analysisList" },
    };
    for (const Case &t : cases) {
        // Several rows share a path, so the trace needs the body too to tell them apart.
        SCOPED_TRACE(std::string(t.path) + " " + json::dump(t.body));
        const Json answer = server.call(t.path, t.body, token);
        EXPECT_NE(answer["code"], 0);
        EXPECT_THAT(text(answer, "msg"), HasSubstr(t.message));
    }
}

TEST(DevServerEnvelope, EndpointsThatNeedALoginRefuseMissingAndUnknownTokens)
{
    TestInstall install;
    DevServer server(install);
    const char *paths[] = {
        "/api/v1/user/user_info",
        "/api/v1/vod/lovevod",
        "/api/v1/vod/historyvod",
        "/api/v1/vod/comment_add",
        "/api/v1/vod/danmaku_add",
        "/api/v1/watch/create",
        "/api/v1/watch/join",
        "/api/v1/watch/state",
        "/api/v1/watch/sync",
        "/api/v1/watch/message",
        "/api/v1/watch/leave",
    };
    // One body is sent to every path, whatever fields each endpoint reads, because the answer
    // should depend on the token alone.
    const Json body = { { "action", "getlist" }, { "vod_id", 101 }, { "room_code", "12345678" } };
    for (const char *path : paths) {
        SCOPED_TRACE(path);
        const Json none = server.call(path, body);
        EXPECT_EQ(none["code"], 401);
        EXPECT_EQ(none["msg"], "请先登录");
        // A missing token and an unknown one share code 401, so only the message tells the user
        // whether to log in or to log in again.
        const Json bad = server.call(path, body, "0123456789abcdef");
        EXPECT_EQ(bad["code"], 401);
        EXPECT_EQ(bad["msg"], "登录已失效，请重新登录");
    }
}

TEST(DevServerEnvelope, AddressTextNamesTheServerItself)
{
    TestInstall install;
    DevServer server(install);
    auto c = rawClient(server);
    // This request carries no key headers: a client has to read the address text before it can
    // call the API.
    const auto res = c.Get("/backend.txt");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // The client's own reader skips the commentary and finds this server.
    EXPECT_EQ(parseBackendUrlText(QString::fromStdString(res->body)), server.baseUrl());
    // A leading # shows that there really is commentary, so the parse above did have something to
    // skip.
    EXPECT_TRUE(QString::fromStdString(res->body).startsWith(u'#'));
}

TEST(DevServerCli, RefusesUnknownOptionsAndStopsCleanlyOnSigterm)
{
    TestInstall install;
    QProcess bad;
    bad.start(install.executable("yarlo-devserver"), { "--data", install.dataDir(), "--bogus" });
    // This is also false if the program could not be started, so a missing executable fails here
    // and not at the exit code.
    ASSERT_TRUE(bad.waitForFinished(10000));
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_THAT(bad.readAllStandardError().toStdString(), HasSubstr("unknown option --bogus"));

    QProcess noData;
    noData.start(install.executable("yarlo-devserver"), { "--port", "0" });
    ASSERT_TRUE(noData.waitForFinished(10000));
    // Leaving out --data gives the same exit code 2 as an unknown option.
    EXPECT_EQ(noData.exitCode(), 2);

    QProcess process;
    process.start(install.executable("yarlo-devserver"),
        { "--port", "0", "--data", install.dataDir(), "--media", testsupport::sharedMediaDir() });
    QByteArray out;
    // Output may come in pieces, so it is gathered until the address appears. With 600 rounds of
    // up to 100 ms the wait is at most about 60 s, and it ends early once the line is there.
    for (int i = 0; i < 600 && !out.contains("listening on http://127.0.0.1:"); ++i) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    ASSERT_THAT(out.toStdString(), HasSubstr("listening on http://127.0.0.1:"));
    // Nothing more is read after the loop, so the media line must have been printed by the time
    // the address was seen.
    EXPECT_THAT(out.toStdString(), HasSubstr("media: "));
    // On Unix this sends SIGTERM. It comes after the listening line, so the signal meets a server
    // that is already up.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(10000));
    // A process killed by the signal would be reported as CrashExit, so NormalExit shows that the
    // server handled it and left by itself.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}
