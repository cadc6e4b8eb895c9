#pragma once

// PcState against the reference backend on loopback, with the test's own data directory. The
// store keeps its key in the key file (no session bus is reachable from here).

#include "backend/backend_address.h"
#include "core/version_info.h"
#include "state/pc_state.h"
#include "state/preferences_store.h"
#include "support/dev_server.h"
#include "support/task_runner.h"
#include "support/test_install.h"

#include <gmock/gmock.h>

#include <QSignalSpy>

namespace statetest {

using testsupport::runTask;
using testsupport::spinUntil;

inline QList<qint64> idsOf(const QList<Vod> &vods)
{
    QList<qint64> ids;
    for (const Vod &vod : vods)
        ids.push_back(vod.id());
    return ids;
}

inline QList<qint64> idsOf(const Json &list)
{
    QList<qint64> ids;
    for (const Json &record : list)
        ids.push_back(json::integer(json::either(record, "vod_id", "id")));
    return ids;
}

class StateTest : public testing::Test {
protected:
    void SetUp() override
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/yarlo-test-bus");
        m_install.useDataDirInThisProcess();
        m_server = std::make_unique<testsupport::DevServer>(m_install);
        m_backend.emplace(m_server->baseUrl());
    }

    testsupport::DevServer &server() { return *m_server; }

    std::shared_ptr<PreferencesStore> store() { return runTask(PreferencesStore::open()); }

    Json stored(const char *key)
    {
        const std::optional<QString> text = store()->text(QLatin1String(key));
        return text ? json::parse(*text) : Json();
    }

    void putStored(const char *key, const Json &value)
    {
        store()->setText(QLatin1String(key), json::dumpText(value));
    }

    // A state restored from the store, as the main window starts.
    std::unique_ptr<PcState> restoredState()
    {
        auto state = std::make_unique<PcState>();
        runTask(state->restore());
        return state;
    }

    // Restored and bootstrapped, with the shelves it starts loaded.
    std::unique_ptr<PcState> readyState()
    {
        auto state = restoredState();
        runTask(state->bootstrap());
        EXPECT_TRUE(state->ready());
        EXPECT_TRUE(spinUntil([&] { return libraryRequests() >= 6; }));
        EXPECT_TRUE(spinUntil([&] { return state->homeShelfRows().size() == 6; }));
        if (state->isLogin()) {
            // The start-up history merge: its list request, then its store (and any upload).
            EXPECT_TRUE(spinUntil([&] { return requests("/api/v1/vod/historyvod") >= 1; }));
            testsupport::spinFor(std::chrono::milliseconds(300));
        }
        server().clearRequests();
        return state;
    }

    // A registered user whose record is in the store, as after an earlier login.
    QString storedLogin(const QString &name = QStringLiteral("viewer01"))
    {
        const Json user = server().data(QStringLiteral("/api/v1/user/registe"),
            Json { { "username", name.toStdString() }, { "password", "pass-1234" } });
        putStored(prefs::kUserInfo, user);
        return json::text(user["token"]);
    }

    Json bodies(const char *path) { return server().requestBodies(QLatin1String(path)); }
    int requests(const char *path) { return int(bodies(path).size()); }
    int libraryRequests() { return requests("/api/v1/vod/library"); }

    testsupport::TestInstall m_install;
    std::unique_ptr<testsupport::DevServer> m_server;
    std::optional<ScopedBackendBaseUrl> m_backend;
    ScopedExecutableVersionReader m_version { [] {
        return ExecutableVersion { QStringLiteral("1.0.0"), QStringLiteral("5") };
    } };
};

// What each notification saw.
struct Notified {
    bool loading;
    bool ready;
    qsizetype shelves;
};

class NotificationLog {
public:
    explicit NotificationLog(PcState &state)
    {
        QObject::connect(&state, &PcState::changed, &m_context, [this, &state] {
            m_log.push_back({ state.loading(), state.ready(), state.homeShelfRows().size() });
        });
    }
    const std::vector<Notified> &entries() const { return m_log; }
    size_t count() const { return m_log.size(); }

private:
    QObject m_context;
    std::vector<Notified> m_log;
};

} // namespace statetest
