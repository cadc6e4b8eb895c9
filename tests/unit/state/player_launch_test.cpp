/*
 * Checks how a title is handed to a separate player start: by command line arguments and by a JSON
 * file that one argument points to. PlayerArgs::build() makes the arguments and tryParse() turns
 * them back into title, address and payload, or into nothing when they do not ask for a player.
 * The payload functions write, read and remove that file. PlayerArgsTest writes its own files to
 * control their content, while PayloadFile points XDG_RUNTIME_DIR at a temporary directory,
 * because the payload directory follows that variable.
 */
#include "backend/crypto.h"
#include "state/player_launch.h"

#include "core/errors.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Encodes a value the way it travels on the command line: UTF-8 bytes in the URL variant of
// base64.
QString b64(const QString &s)
{
    return QString::fromLatin1(crypto::base64UrlEncode(s.toUtf8()));
}

class PlayerArgsTest : public ::testing::Test {
protected:
    // The counter gives each file a name of its own, so one test can hold several payloads. The
    // file is closed when f goes out of scope, so its content is on disk before the path is used.
    QString payloadFile(const QByteArray &content)
    {
        const QString path = dir.filePath(QStringLiteral("p%1.json").arg(++count));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }
    QTemporaryDir dir;
    int count = 0;
};

TEST_F(PlayerArgsTest, Roles)
{
    const QString object = payloadFile(R"({"vod_name":"星际旅人","vod_id":3})");
    const QString array = payloadFile("[1,2]");
    const QString invalid = payloadFile("{oops");
    const QString empty = payloadFile("{}");
    struct Case {
        const char *name;
        QStringList args;
        bool player;
    };
    // A player start needs the exact argument --player and something to play: an address that is
    // not blank or a payload that is an object with at least one field. A payload that is missing,
    // broken or a list counts as none and raises no error.
    const Case cases[] = {
        { "no arguments", {}, false },
        { "player flag alone", { "--player" }, false },
        { "url only", { "--player", "--url", b64("http://m.example/a.m3u8") }, true },
        { "url without flag", { "--url", b64("http://m.example/a.m3u8") }, false },
        { "payload only", { "--player", "--payload", b64(object) }, true },
        { "blank url and empty payload",
            { "--player", "--url", b64("  "), "--payload", b64(empty) }, false },
        { "array payload", { "--player", "--payload", b64(array) }, false },
        { "invalid payload", { "--player", "--payload", b64(invalid) }, false },
        { "missing payload file", { "--player", "--payload", b64(dir.filePath("none.json")) },
            false },
        { "url as last argument", { "--player", "--url" }, false },
        { "flag must match exactly", { "--player=1", "--url", b64("http://x") }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlayerArgs::tryParse(c.args).has_value(), c.player);
    }
}

TEST_F(PlayerArgsTest, Values)
{
    const QString named = payloadFile(R"({"vod_name":"  星际旅人 ","vod_id":3})");
    const QString numbered = payloadFile(R"({"vod_name":123})");
    const QString unnamed = payloadFile(R"({"vod_id":1})");
    struct Case {
        const char *name;
        QStringList args;
        QString title;
        QString url;
    };
    // A value that does not decode to UTF-8 text is used as it was given: "//4=" stands for the
    // bytes FF FE, which are not valid UTF-8. The address is trimmed. The title comes from the
    // argument unless that is blank, then from the payload's vod_name with its spaces kept, then
    // from the default.
    const Case cases[] = {
        { "decoded values",
            { "--player", "--title", b64("流浪 星球"), "--url", b64(" http://m.example/1.mp4 ") },
            "流浪 星球", "http://m.example/1.mp4" },
        { "standard alphabet accepted",
            { "--player", "--title",
                QString::fromLatin1(QByteArray("\xe3\x80\x8a\xe3\x80\x8b").toBase64()), "--url",
                b64("http://a") },
            "《》", "http://a" },
        { "plain url used unchanged", { "--player", "--url", "http://plain.example/a.mp4" },
            "Kestrova播放器", "http://plain.example/a.mp4" },
        { "not utf-8 used unchanged",
            { "--player", "--title", QString::fromLatin1(QByteArray("\xff\xfe").toBase64()),
                "--url", b64("http://a") },
            "//4=", "http://a" },
        { "blank title falls back to the payload",
            { "--player", "--title", b64("   "), "--payload", b64(named) }, "  星际旅人 ", "" },
        { "numeric name", { "--player", "--payload", b64(numbered) }, "123", "" },
        { "default title", { "--player", "--payload", b64(unnamed) }, "Kestrova播放器", "" },
        { "first occurrence wins",
            { "--player", "--url", b64("http://first"), "--url", b64("http://second") },
            "Kestrova播放器", "http://first" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto args = PlayerArgs::tryParse(c.args);
        // An assertion and not an expectation, because the lines below dereference the result.
        ASSERT_TRUE(args.has_value());
        EXPECT_EQ(args->title, c.title);
        EXPECT_EQ(args->url, c.url);
    }
}

TEST_F(PlayerArgsTest, PayloadIsReadAndTheFileKept)
{
    const QString path = payloadFile(R"({"vod_id":7,"vod_name":"x","vod_play_url":"http://a"})");
    // A round trip through build() and tryParse(), with an empty address so that the payload alone
    // makes it a player start.
    const auto args = PlayerArgs::tryParse(PlayerArgs::build("标题", "", path));
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(args->payload.at("vod_id"), 7);
    EXPECT_EQ(
        json::dump(args->payload), R"({"vod_id":7,"vod_name":"x","vod_play_url":"http://a"})");
    EXPECT_EQ(args->title, "标题");
    EXPECT_TRUE(QFile::exists(path));
}

// The payload file: written whole into a private new file per start, read only as a regular file
// of a bounded size, and removed only when it is one of ours.
class PayloadFile : public ::testing::Test {
protected:
    // The directory is limited to its owner, as the XDG rules ask of a runtime directory. The old
    // value is saved first, since the variable belongs to the whole process and later tests would
    // inherit the change.
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        QFile::setPermissions(runtime.path(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", saved); }

    QTemporaryDir runtime;
    QByteArray saved;
};

TEST_F(PayloadFile, EachStartGetsAPrivateFileOfItsOwn)
{
    EXPECT_EQ(payload::directory(), runtime.path());
    // 8.0 must come back as 8.0 and not as 8, and the quotes must survive escaping; the comparison
    // of the dumped texts below shows both.
    const Json record { { "vod_id", 7 }, { "score", 8.0 }, { "vod_name", "星河 & \"大海\"" } };
    const QString first = payload::write(record, runtime.path(), 1700000000000000);
    // The same microsecond again, and a name someone left in the way (a dangling link).
    ASSERT_TRUE(QFile::link(runtime.filePath(QStringLiteral("nowhere")),
        runtime.filePath(payload::fileName(1700000000000001))));
    // The name ending in 000 is taken by the first file and 001 by the link, so the number counts
    // up to 002. Following the dangling link would have created "nowhere", which is checked below.
    const QString second = payload::write(record, runtime.path(), 1700000000000000);
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("orvane_player_1700000000000000.json"));
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("orvane_player_1700000000000002.json"));
    for (const QString &path : { first, second }) {
        struct stat info { };
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        // The mask leaves the permission bits, which must allow the owner to read and write and
        // nobody else anything.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(json::dump(payload::read(path)), json::dump(record));
    }
    EXPECT_FALSE(QFileInfo::exists(runtime.filePath(QStringLiteral("nowhere"))));
    // A runtime directory that is not there, or not a directory: the temporary directory.
    qputenv("XDG_RUNTIME_DIR", "/nonexistent/run");
    EXPECT_EQ(payload::directory(), QDir::tempPath());
    // The fallback belongs to directory(); write() uses the directory it is given and throws when
    // no file can be created there.
    EXPECT_THROW(payload::write(record, QStringLiteral("/nonexistent/run"), 1), AppError);
}

TEST_F(PayloadFile, OnlyRegularFilesOfABoundedSizeAreRead)
{
    // The name is one of ours, so the kind of file is the sole reason to refuse it. A plain
    // blocking open of a pipe without a writer would wait forever.
    const QString fifo = runtime.filePath(QStringLiteral("orvane_player_1.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(payload::read(fifo), Json::object()); // returns at once, nothing to read
    EXPECT_EQ(payload::read(runtime.path()), Json::object());
    const QString large = runtime.filePath(QStringLiteral("large.json"));
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"a\":\"");
    // The text around it adds 8 bytes, so the file is just over the limit. It is valid JSON, so
    // the empty result comes from its size.
    file.write(QByteArray(payload::kMaxBytes, 'x'));
    file.write("\"}");
    file.close();
    EXPECT_EQ(payload::read(large), Json::object());
}

TEST_F(PayloadFile, OnlyOurOwnFilesAreRemoved)
{
    // To be removed, a path must name a regular file directly in the runtime directory, with
    // digits alone between the prefix and ".json". Each path below breaks one or more of these
    // conditions.
    const QString ours = payload::write(Json::object(), runtime.path(), 42);
    QTemporaryDir elsewhere;
    const auto make = [](const QString &path) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("{}");
        return path;
    };
    const QString other = make(runtime.filePath(QStringLiteral("notes.json")));
    const QString outside = make(elsewhere.filePath(QStringLiteral("orvane_player_5.json")));
    const QString odd = make(runtime.filePath(QStringLiteral("orvane_player_5x.json")));
    const QString target = make(runtime.filePath(QStringLiteral("precious.txt")));
    const QString link = runtime.filePath(QStringLiteral("orvane_player_6.json"));
    ASSERT_TRUE(QFile::link(target, link));
    // The bare name of our own file, which must be refused because it does not say which directory
    // is meant.
    const QString relative = QStringLiteral("orvane_player_42.json");
    for (const QString &path : { other, outside, odd, link, relative,
             runtime.path() + QStringLiteral("/../") + QFileInfo(runtime.path()).fileName()
                 + QStringLiteral("/notes.json") }) {
        EXPECT_FALSE(payload::remove(path)) << path.toStdString();
    }
    // The relative path is left out, as it names no file of its own; that our file survived it is
    // shown by the successful removal below.
    for (const QString &path : { other, outside, odd, link, target })
        EXPECT_TRUE(QFileInfo(path).exists() || QFileInfo(path).isSymLink()) << path.toStdString();
    EXPECT_TRUE(payload::remove(ours));
    EXPECT_FALSE(QFile::exists(ours));
}

} // namespace
