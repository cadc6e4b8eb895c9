/*
 * Builds the test clips by running ffmpeg over synthetic sources and serves them, whole or
 * deliberately damaged, from a loopback HTTP server. The first call of clips() generates whatever
 * the shared media directory lacks; later calls return the same paths. The MediaServer constructor
 * asks for the clips first, because it cuts its truncated answers from the finished files, then
 * registers the handlers and starts listening. The stalled address belongs to a separate bare TCP
 * listener. server() creates one instance on first use and keeps it until the process ends.
 */
#include "test_media.h"

#include "support/test_install.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>

#include <fstream>
#include <sstream>

namespace mediatest {

namespace {

// Lays three bands side by side for each half, stacks the halves to 400 x 200 and adds a 440 Hz
// tone as [s]. The red band for 10 seconds at 25 frames becomes color=c=red:s=100x100:r=25:d=10.
// Both rows must add up to the same width, since vstack refuses inputs of different widths.
QString bandsGraph(int seconds, int rate)
{
    const QString d = QString::number(seconds);
    const QString r = QString::number(rate);
    auto band = [&](const char *colour, int width) {
        return QStringLiteral("color=c=%1:s=%2x100:r=%3:d=%4")
            .arg(QLatin1String(colour))
            .arg(width)
            .arg(r, d);
    };
    return band("red", 100) + "[a];" + band("lime", 200) + "[b];" + band("blue", 100) + "[c];"
        + band("yellow", 100) + "[d];" + band("cyan", 200) + "[e];" + band("magenta", 100)
        + "[f];[a][b][c]hstack=3[top];[d][e][f]hstack=3[bottom];"
          "[top][bottom]vstack,format=yuv420p[v];"
          "sine=frequency=440:sample_rate=44100:duration="
        + d + "[s]";
}

// FAIL() leaves only this function, which is why it returns void; the caller goes on with its next
// step. The channels are merged so that the failure text carries what ffmpeg wrote to its error
// output.
void runFfmpeg(const QStringList &arguments)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
        QStringList { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y") }
            + arguments);
    ffmpeg.waitForFinished(180000);
    if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        FAIL() << "ffmpeg failed: " << ffmpeg.readAll().toStdString();
}

// Writes `target` through a private temporary name and a rename, so parallel test processes
// never see half a file.
template <typename Make> void generate(const QString &target, Make make)
{
    if (QFileInfo::exists(target))
        return;
    const QString temporary
        = target + QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::Id128);
    make(temporary);
    // QFile::rename does not overwrite, so when another process finished the same clip first, the
    // rename fails and this copy is dropped in favour of the file already there.
    if (!QFile::rename(temporary, target))
        QFile::remove(temporary);
}

// The caller gives the keyframe distance in frames: 12 at 25 frames a second is a keyframe about
// every 0.48 s, 2 at two frames a second is one every second.
QStringList x264(const QString &gop)
{
    return { QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
        QStringLiteral("ultrafast"), QStringLiteral("-g"), gop, QStringLiteral("-c:a"),
        QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("64k") };
}

QStringList bandsInput(int seconds)
{
    return { QStringLiteral("-filter_complex"), bandsGraph(seconds, 25), QStringLiteral("-map"),
        QStringLiteral("[v]"), QStringLiteral("-map"), QStringLiteral("[s]") };
}

Clips makeClips()
{
    Clips c;
    c.dir = testsupport::sharedMediaDir();
    c.bands = c.dir + QStringLiteral("/media-test-bands.mp4");
    c.bandsTail = c.dir + QStringLiteral("/media-test-bands-tail.mp4");
    c.lowFps = c.dir + QStringLiteral("/media-test-lowfps.mp4");
    c.hlsPlaylist = c.dir + QStringLiteral("/media-test-bands-hls/index.m3u8");
    c.still = c.dir + QStringLiteral("/media-test-still.png");

    // +faststart moves the index ahead of the media data, so a prefix of this file still tells its
    // length; the tail clip below leaves it out. The format is named with -f because the temporary
    // name ends in .part- and an id, from which ffmpeg could not derive it.
    generate(c.bands, [](const QString &out) {
        runFfmpeg(bandsInput(10) + x264(QStringLiteral("12"))
            + QStringList { QStringLiteral("-movflags"), QStringLiteral("+faststart"),
                QStringLiteral("-f"), QStringLiteral("mp4"), out });
    });
    generate(c.bandsTail, [](const QString &out) {
        runFfmpeg(bandsInput(10) + x264(QStringLiteral("12"))
            + QStringList { QStringLiteral("-f"), QStringLiteral("mp4"), out });
    });
    generate(c.lowFps, [](const QString &out) {
        const QStringList input { QStringLiteral("-f"), QStringLiteral("lavfi"),
            QStringLiteral("-i"), QStringLiteral("testsrc2=size=160x120:rate=2:duration=6"),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=330:sample_rate=44100:duration=6") };
        runFfmpeg(input + x264(QStringLiteral("2"))
            + QStringList { QStringLiteral("-f"), QStringLiteral("mp4"), out });
    });
    generate(c.still, [](const QString &out) {
        runFfmpeg({ QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc2=size=160x120:duration=1"), QStringLiteral("-frames:v"),
            QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("image2"), out });
    });
    const QString hlsDir = QFileInfo(c.hlsPlaylist).absolutePath();
    // HLS is a directory of files, so the whole directory is renamed into place. This has to
    // follow the bands clip, which ffmpeg reads here; its streams are copied, so segments can
    // begin only at its keyframes.
    if (!QFileInfo::exists(c.hlsPlaylist)) {
        const QString temporary
            = hlsDir + QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::Id128);
        QDir().mkpath(temporary);
        runFfmpeg({ QStringLiteral("-i"), c.bands, QStringLiteral("-c"), QStringLiteral("copy"),
            QStringLiteral("-f"), QStringLiteral("hls"), QStringLiteral("-hls_time"),
            QStringLiteral("2"), QStringLiteral("-hls_playlist_type"), QStringLiteral("vod"),
            QStringLiteral("-hls_segment_filename"), temporary + QStringLiteral("/segment%03d.ts"),
            temporary + QStringLiteral("/index.m3u8") });
        if (!QDir().rename(temporary, hlsDir))
            QDir(temporary).removeRecursively();
    }
    return c;
}

std::string readPrefix(const QString &path, double share)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    const std::string bytes = all.str();
    return bytes.substr(0, static_cast<size_t>(static_cast<double>(bytes.size()) * share));
}

} // namespace

const Clips &clips()
{
    static const Clips c = makeClips();
    return c;
}

MediaServer::MediaServer()
{
    const Clips &c = clips();
    httplib::Server &s = m_http.server();
    s.set_mount_point("/media", c.dir.toStdString());

    std::string garbage(300000, '\0');
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (char &byte : garbage)
        byte = static_cast<char>(random.bounded(256));
    s.Get("/garbage.mp4", [garbage](const httplib::Request &, httplib::Response &res) {
        res.set_content(garbage, "video/mp4");
    });
    const std::string truncated = readPrefix(c.bands, 0.4);
    s.Get("/truncated.mp4", [truncated](const httplib::Request &, httplib::Response &res) {
        res.set_content(truncated, "video/mp4");
    });
    const std::string truncatedTail = readPrefix(c.bandsTail, 0.4);
    s.Get("/truncated-tail.mp4", [truncatedTail](const httplib::Request &, httplib::Response &res) {
        res.set_content(truncatedTail, "video/mp4");
    });
    // Playlists: one that names the bands clip on this server twice, one that names a missing
    // file first, and one that names only what the engine must not open when an address from
    // the network hands it over.
    s.Get("/playlist.m3u", [this](const httplib::Request &, httplib::Response &res) {
        const std::string entry = bandsUrl().toStdString() + "\n";
        res.set_content("#EXTM3U\n" + entry + entry, "audio/x-mpegurl");
    });
    s.Get("/mixed.m3u", [this](const httplib::Request &, httplib::Response &res) {
        res.set_content("#EXTM3U\n"
                + url(QStringLiteral("/media/media-test-missing.mp4")).toStdString() + "\n"
                + bandsUrl().toStdString() + "\n",
            "audio/x-mpegurl");
    });
    const std::string unsafe = "#EXTM3U\nlavfi://color=c=red\n" + c.bands.toStdString() + "\n";
    s.Get("/unsafe.m3u", [unsafe](const httplib::Request &, httplib::Response &res) {
        res.set_content(unsafe, "audio/x-mpegurl");
    });
    m_http.start();

    m_stalled = std::make_unique<QTcpServer>();
    // Port 0 lets the system pick a free one, which stalledUrl() reads back. The system completes
    // connections to a listening socket, and nothing here reads a request or writes an answer.
    m_stalled->listen(QHostAddress::LocalHost, 0);
}

// Defined here because the header only forward-declares QTcpServer, and destroying the unique_ptr
// needs the complete type.
MediaServer::~MediaServer() = default;

QString MediaServer::stalledUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/stalled.mp4").arg(m_stalled->serverPort());
}

MediaServer &server()
{
    // Never deleted, so the handlers that captured this stay valid and no destructor runs during
    // static teardown.
    static MediaServer *instance = new MediaServer;
    return *instance;
}

} // namespace mediatest
