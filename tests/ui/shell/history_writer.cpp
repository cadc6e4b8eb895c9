// Stands in for a player process: writes a watch-history list (or the list under KEY, such as
// the favorites) into the preferences store of a data directory through its own connection,
// then exits.
//   shell_history_writer DATA_DIR JSON [KEY]

#include "state/preferences_store.h"
#include "support/task_runner.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3 && args.size() != 4) {
        std::fputs("usage: shell_history_writer DATA_DIR JSON [KEY]\n", stderr);
        return 2;
    }
    PreferencesStore::Options options;
    options.dataDir = args.at(1);
    options.useSecretService = false;
    try {
        auto store = testsupport::runTask(PreferencesStore::open(options));
        const QString key = args.size() == 4 ? args.at(3) : QLatin1String(prefs::kHistoryVods);
        store->setText(key, args.at(2));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
