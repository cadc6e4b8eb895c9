// The test knobs: injected failures and latency, changed values, the record of decrypted
// requests, and that only loopback peers may use them.

#include "devserver_test_util.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkInterface>

using namespace devserver_test;
using testing::HasSubstr;
using testing::Not;

// Drives the switches that let other tests bend the server's behaviour, and checks that each can
// be undone. Failures and delays are tied to a path or pattern and last for a count or until
// cleared, while changed values are laid over the normal answers until reset. The request record
// is read back to see what the server received once decrypted. The fixture supplies the server for
// these tests; the last test starts its own, since it needs one that listens beyond loopback.
class DevServerKnobs : public DevServerTest { };

TEST_F(DevServerKnobs, InjectedFailuresAnswerAsAskedAndRunOut)
{
    const QString path = "/api/v1/pc/home";
    auto c = rawClient(server);
    // Returns the raw HTTP result, because the failures below differ in status and body form as
    // well as in the envelope.
    const auto post = [&] {
        return c.Post(path.toStdString(), keyHeaders(), sealed(Json::object()), "text/plain");
    };

    // The count of 1 covers one request: the first post gets code 503 and the second gets 0 again.
    server.injectFailure(path, DevServer::Failure::Envelope, 1, 503, "维护中");
    Json answer = opened(post()->body);
    EXPECT_EQ(answer["code"], 503);
    EXPECT_EQ(answer["msg"], "维护中");
    EXPECT_EQ(opened(post()->body)["code"], 0); // used up

    server.injectFailure(path, DevServer::Failure::Http500, 1);
    EXPECT_EQ(post()->status, 500);

    server.injectFailure(path, DevServer::Failure::Garbage, 1);
    const auto garbage = post();
    EXPECT_EQ(garbage->status, 200);
    // The HTTP status is 200 here, so the fault shows only when the body fails to parse.
    EXPECT_TRUE(opened(garbage->body).is_discarded());

    server.injectFailure(path, DevServer::Failure::JsonArray, 1);
    const auto array = post();
    // The raw body must not start with a bracket, which shows the array still went out encrypted.
    // Only the shape inside is wrong: an array where an envelope object belongs.
    EXPECT_FALSE(QByteArray::fromStdString(array->body).startsWith('['));
    EXPECT_TRUE(opened(array->body).is_array());

    // A pattern covers a family of paths until cleared, the address text included.
    server.injectFailure("/api/v1/vod/*", DevServer::Failure::Envelope);
    EXPECT_NE(server.call("/api/v1/vod/search", { { "keyword", "雾" } })["code"], 0);
    EXPECT_NE(server.call("/api/v1/vod/library", { { "ptype", 1 } })["code"], 0);
    EXPECT_EQ(server.call("/api/v1/load/config")["code"], 0);
    server.injectFailure("/backend.txt", DevServer::Failure::Http500);
    EXPECT_EQ(c.Get("/backend.txt")->status, 500);
    server.clearFaults();
    EXPECT_EQ(server.call("/api/v1/vod/search", { { "keyword", "雾" } })["code"], 0);
    EXPECT_EQ(c.Get("/backend.txt")->status, 200);

    server.injectLatency(path, 400, 1);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(opened(post()->body)["code"], 0);
    // The delay is 400 ms and the check asks for 350, which leaves 50 ms of slack for timing.
    EXPECT_GE(timer.elapsed(), 350);
}

TEST_F(DevServerKnobs, ValuesChangeUntilReset)
{
    server.setValues("upgrade", { { "is_upgrade", 0 }, { "force", 1 } });
    server.setValues("config", { { "watchTogetherEnabled", false }, { "appAccessMode", "paid" } });
    // A null value removes the key from the answer, as the missing title below shows. The "1" must
    // come back as a string, not turned into a number.
    server.setValues("announcement", { { "title", nullptr }, { "enabled", "1" } });
    server.setValues("home", { { "hero", Json::array() }, { "appName", "别名" } });

    const Json upgrade = ok("/api/v1/app/upgrade");
    EXPECT_EQ(upgrade["is_upgrade"], 0);
    EXPECT_EQ(upgrade["force"], 1);
    // Values are merged key by key: version was not set above, so it keeps its normal value beside
    // the two changed ones.
    EXPECT_EQ(upgrade["version"], "1.1.0"); // untouched keys stay
    const Json config = ok("/api/v1/load/config");
    EXPECT_EQ(config["watchTogetherEnabled"], false);
    EXPECT_EQ(config["appAccessMode"], "paid");
    // The announcement is part of the home answer, so the values set under "announcement" and
    // under "home" both show up here.
    const Json home = ok("/api/v1/pc/home");
    EXPECT_TRUE(home["hero"].empty());
    EXPECT_EQ(home["appName"], "别名");
    EXPECT_FALSE(json::has(home["announcement"], "title"));
    EXPECT_EQ(home["announcement"]["enabled"], "1");
    EXPECT_FALSE(home["recommend"].empty());

    server.resetValues();
    // Both values were changed above, to 0 and to an empty list, so 1 and six entries can only
    // come from the reset.
    EXPECT_EQ(ok("/api/v1/app/upgrade")["is_upgrade"], 1);
    EXPECT_EQ(ok("/api/v1/pc/home")["hero"].size(), 6u);
}

TEST_F(DevServerKnobs, RequestRecordShowsDecryptedBodiesWithSecretsBlanked)
{
    const QString token = server.registerUser("jack", "pw-jack-secret");
    // Drops the registration, which carried the same password, so the record starts with the login
    // below.
    server.clearRequests();
    server.call("/api/v1/user/login", { { "username", "jack" }, { "password", "pw-jack-secret" } });
    server.call(
        "/api/v1/vod/historyvod", { { "action", "getlist" }, { "vods", Json::array() } }, token);
    auto c = rawClient(server);
    // The exclamation mark is not in the Base64 alphabet, so this body cannot be decoded. The
    // request must still be recorded, with a null body and an error text.
    c.Post("/api/v1/vod/search", keyHeaders(), "garbage!", "text/plain");

    const Json requests = server.lastRequests(3);
    // The entries are indexed below in the order they were sent, oldest first, so a shorter list
    // has to stop the test here.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0]["path"], "/api/v1/user/login");
    EXPECT_EQ(requests[0]["body"]["username"], "jack");
    EXPECT_EQ(requests[0]["body"]["password"], "***");
    EXPECT_EQ(requests[0]["key_ok"], true);
    EXPECT_EQ(requests[1]["body"]["action"], "getlist");
    // The body passed above has no auth_token, yet the record shows one, so the token needs
    // blanking in the body as well as in the Authorization header.
    EXPECT_EQ(requests[1]["body"]["auth_token"], "***");
    EXPECT_EQ(requests[1]["headers"]["Authorization"], "***");
    EXPECT_EQ(requests[1]["headers"]["XRequestKey"], "***");
    EXPECT_EQ(requests[1]["headers"]["src"], "1011");
    EXPECT_TRUE(requests[2]["body"].is_null());
    EXPECT_FALSE(text(requests[2], "error").empty());
    // Searching the whole dump also catches a secret that landed in a field not checked by name
    // above.
    EXPECT_THAT(json::dump(requests), Not(HasSubstr("pw-jack-secret")));
    EXPECT_THAT(json::dump(requests), Not(HasSubstr(token.toStdString())));

    EXPECT_EQ(server.requestBodies("/api/v1/vod/historyvod").size(), 1u);
    // The search is still the newest entry, so reading the record has not added entries of its
    // own.
    EXPECT_EQ(server.lastRequests(1)[0]["path"], "/api/v1/vod/search");
}

TEST(DevServerAdmin, KnobsRefusePeersOutsideLoopbackWhateverTheHost)
{
    QHostAddress outer;
    // Takes the first IPv4 address of this machine that is not loopback; without one, outer stays
    // null and the test is skipped.
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) {
            outer = address;
            break;
        }
    }
    if (outer.isNull())
        GTEST_SKIP() << "no network address besides loopback";

    TestInstall install;
    DevServer server(install, DevServer::Options { {}, false, { "--host", "0.0.0.0" } });
    httplib::Client remote(outer.toString().toStdString(), server.port());
    const auto refused = remote.Post("/admin/config/reset", "{}", "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    const auto requests = remote.Get("/admin/requests");
    // Reading the record is refused like changing values, since it would show other clients'
    // requests.
    EXPECT_EQ(requests->status, 403);
    // The API itself answers any peer.
    const auto api
        = remote.Post("/api/v1/load/config", keyHeaders(), sealed(Json::object()), "text/plain");
    EXPECT_EQ(opened(api->body)["code"], 0);
    server.resetValues(); // from loopback
}
