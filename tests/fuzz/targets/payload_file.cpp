// The payload file a player process reads at start. Each input is written to one file in this
// process's scratch directory and read back; nothing is ever removed, the file is only
// rewritten by the next input.
#include "fuzz_target.h"

#include "state/player_launch.h"

#include <QFile>

YARLO_FUZZ_TARGET(payload_file)
{
    static const QString path
        = QString::fromStdString(fuzz::scratchDirectory()) + QStringLiteral("/payload.json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    const Json payload = payload::read(path);
    YARLO_FUZZ_CHECK(payload.is_object());
}
