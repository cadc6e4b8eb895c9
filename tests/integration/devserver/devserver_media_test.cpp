// Generated media as the players and screens fetch it: range requests, nothing outside the
// media directory, the promised shapes of the cached files, and the external danmaku feed.

#include "devserver_test_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>

using namespace devserver_test;
using testing::AnyOf;
using testing::Eq;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

// One value of ffprobe's "-show_entries" for a file of the shared cache.
QString probe(const QString &relative, const QString &entry, const QString &stream = "v:0")
{
    QProcess ffprobe;
    ffprobe.start("ffprobe",
        { "-v", "error", "-select_streams", stream, "-show_entries", entry, "-of",
            "default=noprint_wrappers=1:nokey=1", testsupport::sharedMediaDir() + "/" + relative });
    ffprobe.waitForFinished(30000);
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed();
}

// Returns the whole file, or an empty array when it cannot be opened. Callers that compare against
// these bytes check the size first, so that two empty bodies never count as a match.
QByteArray cachedBytes(const QString &relative)
{
    QFile file(testsupport::sharedMediaDir() + "/" + relative);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class DevServerMedia : public DevServerTest { };

TEST_F(DevServerMedia, ServesByteRangesOfCachedFiles)
{
    auto c = rawClient(server);
    const QByteArray file = cachedBytes("clips/e01.mp4");
    // The ranges below need a file that reaches past byte 599; with a shorter one the expected
    // Content-Range would be wrong.
    ASSERT_GT(file.size(), 1000);

    // Both ends of a byte range are inclusive: 100-599 is 599 - 100 + 1 = 500 bytes, hence
    // mid(100, 500).
    const auto part = c.Get("/media/clips/e01.mp4", { { "Range", "bytes=100-599" } });
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(
        part->get_header_value("Content-Range"), "bytes 100-599/" + std::to_string(file.size()));
    EXPECT_EQ(QByteArray::fromStdString(part->body), file.mid(100, 500));

    // A range without a start counts from the end, so "-10" means the last ten bytes and not bytes
    // 0 to 10.
    const auto tail = c.Get("/media/clips/e01.mp4", { { "Range", "bytes=-10" } });
    EXPECT_EQ(QByteArray::fromStdString(tail->body), file.right(10));

    const auto whole = c.Get("/media/clips/e01.mp4");
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->get_header_value("Accept-Ranges"), "bytes");
    EXPECT_EQ(whole->get_header_value("Content-Type"), "video/mp4");
    EXPECT_EQ(QByteArray::fromStdString(whole->body), file);
}

TEST_F(DevServerMedia, RangesAreCutToTheFileAndThoseBeyondItRefused)
{
    auto c = rawClient(server);
    const QByteArray file = cachedBytes("clips/e01.mp4");
    ASSERT_GT(file.size(), 1000);
    const std::string size = std::to_string(file.size());
    const std::string last = std::to_string(file.size() - 1);
    struct Case {
        std::string range;
        int status;
        std::string contentRange;
        QByteArray body;
    };
    // For a file of 5000 bytes the last index is 4999. "4990-99999999999" is cut to
    // "4990-4999/5000", and a suffix longer than the file gives all of it. Of two ranges, the one
    // that starts beyond the end is dropped and the other is answered as a single range. "5000-"
    // starts one past the last byte and is refused, as is the empty suffix "-0". The number
    // 99999999999 does not fit into 32 bits, so the parsing has to cope with that too.
    const Case cases[] = {
        { "bytes=" + std::to_string(file.size() - 10) + "-99999999999", 206,
            "bytes " + std::to_string(file.size() - 10) + "-" + last + "/" + size, file.right(10) },
        { "bytes=-99999999999", 206, "bytes 0-" + last + "/" + size, file },
        { "bytes=0-9,99999999999-", 206, "bytes 0-9/" + size, file.left(10) },
        { "bytes=" + size + "-", 416, "bytes */" + size, {} },
        { "bytes=99999999999-", 416, "bytes */" + size, {} },
        { "bytes=-0", 416, "bytes */" + size, {} },
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.range);
        const auto res = c.Get("/media/clips/e01.mp4", { { "Range", t.range } });
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, t.status);
        EXPECT_EQ(res->get_header_value("Content-Range"), t.contentRange);
        // The length is that of the part sent, not of the file, and "0" for a refused range.
        EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(t.body.size()));
        EXPECT_EQ(QByteArray::fromStdString(res->body), t.body);
    }
}

TEST_F(DevServerMedia, NothingOutsideTheMediaDirectoryIsServed)
{
    // A link inside the cache that leads out of it is refused like a path that climbs out.
    const QString outside = install.root() + "/outside.txt";
    QFile secret(outside);
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    // The cache directory is shared, so the process id keeps the link's name apart from that of
    // another test process running at the same time. QFile::link() fails when the name is already
    // taken.
    const QString linkName = QString("escape-%1.jpg").arg(QCoreApplication::applicationPid());
    const QString link = testsupport::sharedMediaDir() + "/" + linkName;
    ASSERT_TRUE(QFile::link(outside, link));
    // Removes the link from the shared cache on every way out of the test, including the early
    // return of a failed ASSERT. It is declared only once the link exists.
    struct RemoveLink {
        QString path;
        ~RemoveLink() { QFile::remove(path); }
    } removeLink { link };

    auto c = rawClient(server);
    // Besides the link, these cover parent directories written plainly and percent-encoded (%2e is
    // a dot, %2f a slash), names starting with a dot, doubled slashes, a directory, and a file
    // that does not exist.
    const std::string paths[] = {
        "/media/" + linkName.toStdString(),
        "/media/../devserver-data/devserver.sqlite",
        "/media/%2e%2e/%2e%2e/etc/passwd",
        "/media/clips/..%2f..%2fetc/passwd",
        "/media/.manifest.json",
        "/media/.text/posters_101.jpg.txt",
        "/media/clips//e01.mp4",
        "/media/clips/e01",
        "/media//etc/passwd",
        "/media/clips/nothing.mp4",
    };
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        const auto res = c.Get(path);
        ASSERT_TRUE(res);
        // Either refusal will do, since a path may be rejected as malformed or simply not be
        // found. The body checks look for the content of outside.txt and for the text "SQLite",
        // with which every SQLite 3 database file begins.
        EXPECT_THAT(res->status, AnyOf(Eq(400), Eq(404)));
        EXPECT_THAT(res->body, testing::Not(HasSubstr("secret")));
        EXPECT_THAT(res->body, testing::Not(HasSubstr("SQLite")));
    }
}

TEST_F(DevServerMedia, CachedMediaHasThePromisedShapes)
{
    // The long clip is long enough for resume and intro/outro tests; short clips come in
    // several lengths, in mp4 and in short HLS segments.
    EXPECT_GE(probe("clips/feature.mp4", "format=duration", "v:0").toDouble(), 360.0);
    // A set keeps one entry per rounded length, so three entries prove three different lengths.
    // Clips of 29.98 and 30.02 seconds would both round to 30 and count once.
    std::set<int> lengths;
    for (const char *clip : { "clips/e01.mp4", "clips/e02.mp4", "clips/e03.mp4" })
        lengths.insert(qRound(probe(clip, "format=duration").toDouble()));
    EXPECT_EQ(lengths.size(), 3u);
    EXPECT_EQ(probe("clips/e01.mp4", "stream=codec_type", "a:0"), "audio");
    // The ENDLIST tag marks the playlist as complete, so a player treats it as a finished
    // recording and not as a live stream.
    const QByteArray playlist = cachedBytes("clips/e01/index.m3u8");
    EXPECT_TRUE(playlist.contains("#EXT-X-TARGETDURATION:2"));
    EXPECT_TRUE(playlist.contains("#EXT-X-ENDLIST"));

    // Hero loops are muted; hero pictures are animated.
    EXPECT_EQ(probe("hero/101.mp4", "stream=codec_type", "a"), "");
    EXPECT_GT(probe("hero/101.gif", "stream=nb_frames").toInt(), 1);
    // ffprobe prints each requested field on its own line, which is why width and height are
    // separated by a newline.
    EXPECT_EQ(probe("posters/101.jpg", "stream=width,height"), "300\n420");
    EXPECT_EQ(probe("slides/101.jpg", "stream=width,height"), "1280\n720");

    // Every picture and hero medium the catalogue names is there.
    auto c = rawClient(server);
    // The catalogue gives absolute addresses while the raw client takes paths. The ASSERT on the
    // prefix must come before substr(), which cuts off exactly that many characters.
    const std::string base = server.baseUrl().toStdString();
    int checked = 0;
    const Json home = ok("/api/v1/pc/home");
    for (const Json &category : home["categories"]) {
        const Json list
            = ok("/api/v1/vod/library", { { "ptype", category["type_id"] }, { "limit", 100 } });
        for (const Json &vod : list) {
            for (const char *key : { "vod_pic", "vod_pic_slide" }) {
                const std::string address = text(vod, key);
                ASSERT_THAT(address, StartsWith(base));
                const auto res = c.Get(address.substr(base.size()));
                EXPECT_EQ(res->status, 200) << address;
                EXPECT_EQ(res->get_header_value("Content-Type"), "image/jpeg");
                ++checked;
            }
        }
    }
    // Guards against loops that pass because they had nothing to check. Each title counts twice,
    // once per picture key, so 120 means at least 60 titles listed over all categories.
    EXPECT_GE(checked, 120);
    for (const Json &hero : home["hero"]) {
        for (const char *key : { "pc_hero_video", "pc_hero_gif" }) {
            std::string path = text(hero, key);
            // A hero may lack one of the two media, and an empty entry is skipped. A path without
            // a leading slash is accepted and gets one before the request.
            if (path.empty())
                continue;
            if (path.front() != '/')
                path = "/" + path;
            EXPECT_EQ(c.Get(path)->status, 200) << path;
        }
    }
    EXPECT_EQ(c.Get(text(ok("/api/v1/load/config"), "logo"))->status, 200);
}

// Runs the preparation against the shared cache, which must already be filled when this test
// starts. No server is needed, hence the plain TEST with an install of its own.
TEST(DevServerMediaCache, ASecondPreparationReusesEveryFile)
{
    TestInstall install;
    QProcess prepare;
    prepare.start(install.executable("yarlo-devserver"),
        { "--prepare-media", "--media", testsupport::sharedMediaDir() });
    ASSERT_TRUE(prepare.waitForFinished(180000));
    EXPECT_EQ(prepare.exitCode(), 0);
    const std::string out = prepare.readAllStandardOutput().toStdString();
    // Matching from the start of the output pins the count to zero: "media: 10 generated, " would
    // not pass.
    EXPECT_THAT(out, StartsWith("media: 0 generated, "));
    EXPECT_THAT(out, HasSubstr(" s ("));
}

TEST_F(DevServerMedia, ExternalFeedSpeaksTheDanmukuRowFormat)
{
    const Json config = ok("/api/v1/load/config");
    std::string address = text(config, "danmakuApi");
    const std::string base = server.baseUrl().toStdString();
    const std::string source = "kvod://play/201/0/2"; // episode 3: the 45-second clip
    // The five characters of "{url}" are replaced by the encoded source,
    // "kvod%3A%2F%2Fplay%2F201%2F0%2F2", so that its colon and slashes stay inside the parameter.
    // If the configured address had no placeholder, find() would return npos and replace() would
    // throw.
    address.replace(address.find("{url}"), 5,
        QUrl::toPercentEncoding(QString::fromStdString(source)).toStdString());
    auto c = rawClient(server);
    const auto res = c.Get(address.substr(base.size()));
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    const Json feed = json::parse(res->body);
    ASSERT_TRUE(feed["danmuku"].is_array());
    ASSERT_GE(feed["danmuku"].size(), 10u);
    // Each row is an array read by position: 0 is the time in seconds, 1 the placement, 2 a colour
    // starting with "#", 4 a text that must not be empty and 7 the font size. The time limit of 46
    // leaves one second of slack over the 45-second clip.
    for (const Json &row : feed["danmuku"]) {
        ASSERT_EQ(row.size(), 8u);
        EXPECT_GE(row[0].get<double>(), 0.0);
        EXPECT_LT(row[0].get<double>(), 46.0);
        EXPECT_THAT(row[1].get<std::string>(), AnyOf(Eq("right"), Eq("top"), Eq("bottom")));
        EXPECT_THAT(row[2].get<std::string>(), StartsWith("#"));
        EXPECT_FALSE(row[4].get<std::string>().empty());
        EXPECT_EQ(row[7], "18px");
    }
    // The same address reads the same every time.
    EXPECT_EQ(c.Get(address.substr(base.size()))->body, res->body);
    // Without the address of an episode the feed is a bad request, not an empty list.
    EXPECT_EQ(c.Get("/danmu/feed")->status, 400);
}
