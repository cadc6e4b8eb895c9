#include "core/bench_marks.h"

#include <QByteArray>
#include <QFile>

#include <chrono>

namespace core {

namespace {

const QString &marksFile()
{
    static const QString path = qEnvironmentVariable("YARLO_BENCH_MARKS");
    return path;
}

} // namespace

void benchMark(const char *name, const QString &detail)
{
    const QString &path = marksFile();
    if (path.isEmpty())
        return;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    QByteArray line = QByteArray(name) + ' '
        + QByteArray::number(
            qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    if (!detail.isEmpty())
        line += ' ' + detail.toUtf8();
    line += '\n';
    // Appends are whole lines, so marks of several processes do not mix within a line.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line);
}

} // namespace core
