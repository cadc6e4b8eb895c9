#include "backend/crypto.h"
#include "state/player_launch.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

QString b64(const QString &s)
{
    return QString::fromLatin1(crypto::base64UrlEncode(s.toUtf8()));
}

class PlayerArgsTest : public ::testing::Test {
protected:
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
        ASSERT_TRUE(args.has_value());
        EXPECT_EQ(args->title, c.title);
        EXPECT_EQ(args->url, c.url);
    }
}

TEST_F(PlayerArgsTest, PayloadIsReadAndTheFileKept)
{
    const QString path = payloadFile(R"({"vod_id":7,"vod_name":"x","vod_play_url":"http://a"})");
    const auto args = PlayerArgs::tryParse(PlayerArgs::build("标题", "", path));
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(args->payload.at("vod_id"), 7);
    EXPECT_EQ(
        json::dump(args->payload), R"({"vod_id":7,"vod_name":"x","vod_play_url":"http://a"})");
    EXPECT_EQ(args->title, "标题");
    EXPECT_TRUE(QFile::exists(path));
}

} // namespace
