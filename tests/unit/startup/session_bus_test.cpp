/*
 * Checks when the session bus address is replaced: only if no address is given and the runtime
 * directory has no bus.
 */
#include "startup/session_bus.h"

#include <gmock/gmock.h>

using yarlo::sessionBusOverride;

TEST(SessionBus, AFailingAddressOnlyWhereNoBusCanBeFound)
{
    struct Case {
        const char *name;
        QByteArray address;
        QString runtimeDir;
        bool runtimeDirHasBus;
        bool overridden;
    };
    // White space counts as no address. A given address is kept without a runtime directory too,
    // and a bus found in that directory is enough by itself.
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
            // Empty stands for no override, so the caller's environment stays as it is.
            EXPECT_TRUE(result.isEmpty());
        }
    }
}
