// The client's own transport and address discovery against the server: both answer forms read
// the same, and the server's Chinese messages reach the user unchanged.

#include "devserver_test_util.h"

#include "backend/backend_address.h"
#include "backend/package_file.h"
#include "backend/pc_api.h"
#include "core/errors.h"
#include "support/task_runner.h"

#include <QFile>

using namespace devserver_test;
using namespace std::chrono_literals;

// Runs the client's PcApi and address discovery against a live server, so both ends of the
// protocol are checked against each other. The first test repeats one session, with home,
// registration, history and a refused token, over encrypted and then plain answers. The second
// reads the package file from the install and lets resolveBackendUrl() get from there to the
// server's base URL.
TEST(DevServerWithClient, TransportReadsBothAnswerFormsAndTheServerMessages)
{
    for (const bool plain : { false, true }) {
        SCOPED_TRACE(plain ? "plain" : "encrypted");
        TestInstall install;
        DevServer server(install, DevServer::Options { {}, plain, {} });
        const PcApi api(server.baseUrl());
        const Json home = testsupport::runTask(api.post("/api/v1/pc/home"), 20s);
        EXPECT_EQ(home["hero"].size(), 6u);

        const Json user = testsupport::runTask(
            api.post("/api/v1/user/registe",
                Json { { "username", "客户端" }, { "password", "pw" }, { "group", 2 } }),
            20s);
        // The history call sends this token, since that endpoint answers 401 to a request without
        // one.
        const QString token = json::text(user["token"]);
        const Json history = testsupport::runTask(
            api.post("/api/v1/vod/historyvod", Json { { "action", "getlist" } }, token), 20s);
        EXPECT_TRUE(history.is_array());

        try {
            testsupport::runTask(api.post("/api/v1/user/user_info", Json::object(), "stale"), 20s);
            // The refusal leaves runTask as an ApiError, so this line is reached only if the stale
            // token got an ordinary answer.
            ADD_FAILURE() << "a stale token was accepted";
        } catch (const ApiError &e) {
            EXPECT_EQ(cleanError(e), "登录已失效，请重新登录");
        }
    }
}

TEST(DevServerWithClient, DiscoveryFindsTheServerThroughItsAddressText)
{
    TestInstall install;
    DevServer server(install);
    // The package file the helper writes is what a client started from the install reads.
    testsupport::pointAtDevServer(install, server);
    QFile file(install.binDir() + "/" + package::kFileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const RuntimePackageConfig config = package::readFile(file.readAll());
    EXPECT_EQ(config.backendTxtUrl, server.backendTxtUrl());
    const ScopedRuntimePackageConfig packaged(config);
    // Starting from nullopt instead of server.baseUrl() keeps the expected answer out of the
    // set-up, so the value compared below has to come from resolveBackendUrl().
    const ScopedBackendBaseUrl discovered(std::nullopt);
    testsupport::runTask(resolveBackendUrl(), 20s);
    ASSERT_TRUE(backendBaseUrl().has_value());
    EXPECT_EQ(*backendBaseUrl(), server.baseUrl());
}
