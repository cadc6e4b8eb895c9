// A second process on the preferences store, driven by the store tests. Its data directory is
// YARLO_DATA_DIR; one command per run, results on stdout one per line.
//
//   get KEY                 value:TEXT or missing
//   set KEY TEXT
//   write-run COUNT         writes run_I = value_I in turn, printing "ack I" after each commit
//   open-run COUNT          opens the store, reads a key and closes it again, COUNT times
//   protection              secret-service or key-file
//   key-file PATH START_MS  waits until START_MS (epoch), then prints the key of PATH in hex
//   login BASE USER PASS    logs in through PcState against the backend at BASE; prints how
//                           the store seals and "token:" with the token, for the test to look
//                           for on disk (a throwaway account of a test server)

#include "backend/backend_address.h"
#include "state/pc_state.h"
#include "state/preferences_store.h"
#include "state/store_key.h"
#include "support/task_runner.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <cstdio>

namespace {

std::shared_ptr<PreferencesStore> openStore()
{
    return testsupport::runTask(PreferencesStore::open());
}

void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 2;
    try {
        const QString command = args[0];
        if (command == QLatin1String("get") && args.size() == 2) {
            const std::optional<QString> value = openStore()->text(args[1]);
            say(value ? QStringLiteral("value:") + *value : QStringLiteral("missing"));
        } else if (command == QLatin1String("set") && args.size() == 3) {
            openStore()->setText(args[1], args[2]);
            say(QStringLiteral("ok"));
        } else if (command == QLatin1String("write-run") && args.size() == 2) {
            auto store = openStore();
            const int count = args[1].toInt();
            for (int i = 0; i < count; ++i) {
                store->setText(QStringLiteral("run_%1").arg(i), QStringLiteral("value_%1").arg(i));
                say(QStringLiteral("ack %1").arg(i));
            }
        } else if (command == QLatin1String("open-run") && args.size() == 2) {
            const int count = args[1].toInt();
            for (int i = 0; i < count; ++i)
                openStore()->text(QStringLiteral("churn"));
            say(QStringLiteral("opened %1").arg(count));
        } else if (command == QLatin1String("protection") && args.size() == 1) {
            auto store = openStore();
            say(store->protection() == PreferencesStore::Protection::SecretService
                    ? QStringLiteral("secret-service")
                    : QStringLiteral("key-file"));
        } else if (command == QLatin1String("key-file") && args.size() == 3) {
            const qint64 start = args[2].toLongLong();
            while (QDateTime::currentMSecsSinceEpoch() < start)
                QThread::usleep(200);
            say(QString::fromLatin1(storekey::loadOrCreateKeyFile(args[1]).toHex()));
        } else if (command == QLatin1String("login") && args.size() == 4) {
            setBackendBaseUrl(args[1]);
            PcState state;
            testsupport::runTask(state.restore());
            testsupport::runTask(state.login(args[2], args[3]));
            auto store = openStore();
            say(store->protection() == PreferencesStore::Protection::SecretService
                    ? QStringLiteral("secret-service")
                    : QStringLiteral("key-file"));
            say(QStringLiteral("token:") + state.token());
        } else {
            return 2;
        }
    } catch (const std::exception &e) {
        say(QStringLiteral("error:") + QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}
