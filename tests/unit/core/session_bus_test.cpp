#include "core/session_bus.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <optional>

using core::sessionBusOverride;
using core::sessionBusReachable;

TEST(SessionBus, AFailingAddressOnlyWhereNoBusCanBeFound)
{
    struct Case {
        const char *name;
        QByteArray address;
        QString runtimeDir;
        bool runtimeDirHasBus;
        bool overridden;
    };
    const Case cases[] = {
        { "nothing set, no runtime directory", {}, {}, false, true },
        { "a runtime directory without a bus", {}, QStringLiteral("/run/user/1000"), false, true },
        { "an address of white space only", QByteArrayLiteral("  "), {}, false, true },
        { "the bus in the runtime directory", {}, QStringLiteral("/run/user/1000"), true, false },
        { "a given address", QByteArrayLiteral("unix:path=/run/user/1000/bus"), {}, false, false },
        { "a given address beside a runtime bus", QByteArrayLiteral("unix:abstract=/tmp/dbus-x"),
            QStringLiteral("/run/user/1000"), true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray result = sessionBusOverride(c.address, c.runtimeDir, c.runtimeDirHasBus);
        if (c.overridden) {
            // An address the libraries read as a bus that is not there: no launch, no wait.
            EXPECT_TRUE(result.startsWith("unix:path=/nonexistent/"));
        } else {
            EXPECT_TRUE(result.isEmpty());
        }
    }
}

namespace {

// Sets an environment variable for the scope, or clears it (nullopt), and puts it back.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const std::optional<QByteArray> &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

// The keyring is asked only where a bus may answer; the failing address the process gives
// itself where none runs counts as none (asking through it cost the start some 9 ms).
TEST(SessionBus, ReachableOnlyWhereABusMayAnswer)
{
    QTemporaryDir withBus;
    QTemporaryDir withoutBus;
    ASSERT_TRUE(withBus.isValid() && withoutBus.isValid());
    QFile bus(QDir(withBus.path()).filePath(QStringLiteral("bus")));
    ASSERT_TRUE(bus.open(QIODevice::WriteOnly));
    bus.close();

    struct Case {
        const char *name;
        std::optional<QByteArray> address;
        std::optional<QByteArray> runtimeDir;
        bool reachable;
    };
    const Case cases[] = {
        { "nothing set", std::nullopt, std::nullopt, false },
        { "a runtime directory without a bus", std::nullopt, withoutBus.path().toLocal8Bit(),
            false },
        { "the bus in the runtime directory", std::nullopt, withBus.path().toLocal8Bit(), true },
        { "a given address", QByteArrayLiteral("unix:path=/run/user/1000/bus"), std::nullopt,
            true },
        { "white space only", QByteArrayLiteral(" "), std::nullopt, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", c.address);
        const ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtimeDir);
        EXPECT_EQ(sessionBusReachable(), c.reachable);
        // Once the process has made its start-up choice, the answer stays the same: a failing
        // address is set exactly where no bus can be reached.
        core::avoidSessionBusAutolaunch();
        EXPECT_EQ(sessionBusReachable(), c.reachable);
    }
}
