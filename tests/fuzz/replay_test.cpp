// Every fuzz target over its committed seed corpus and every crash file ever found, built with
// the ordinary compiler and no fuzzing engine: what once crashed stays fixed, and each seed
// still goes through its reader.
#include "fuzz_target.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

std::vector<std::string> targetNames()
{
    std::vector<std::string> names;
    for (const fuzz::Target &t : fuzz::targets())
        names.push_back(t.name);
    return names;
}

QStringList filesIn(const QString &dir)
{
    QStringList out;
    for (const QString &name : QDir(dir).entryList(QDir::Files, QDir::Name))
        out << dir + u'/' + name;
    return out;
}

class FuzzReplay : public testing::TestWithParam<std::string> { };

TEST_P(FuzzReplay, SeedsAndCrashesRunClean)
{
    fuzz::initialise();
    const auto target = std::find_if(fuzz::targets().begin(), fuzz::targets().end(),
        [&](const fuzz::Target &t) { return GetParam() == t.name; });
    ASSERT_NE(target, fuzz::targets().end());
    const QString name = QString::fromStdString(GetParam());
    const QStringList seeds = filesIn(QStringLiteral(YARLO_FUZZ_DATA_DIR "/corpus/") + name);
    const QStringList crashes = filesIn(QStringLiteral(YARLO_FUZZ_DATA_DIR "/crashes/") + name);
    EXPECT_FALSE(seeds.isEmpty()) << "a target without seeds starts from nothing";
    for (const QString &path : seeds + crashes) {
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        target->run(
            reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(targetNames()),
    [](const testing::TestParamInfo<std::string> &info) { return info.param; });

} // namespace
