#pragma once

// Generated media for the engine's tests and a loopback server that plays it out. The files are
// made with ffmpeg on first use into the shared media directory of the build tree and reused by
// later runs (names begin with "media-test-").
//
// The picture of the "bands" clips is 400 x 200: the top half red | lime | blue, the bottom half
// yellow | cyan | magenta, the outer bands 100 pixels wide and the middle one 200, so a look at
// a few pixels tells how the picture was scaled, cut and turned.

#include "support/loopback_http.h"

#include <QString>

#include <chrono>
#include <memory>

class QTcpServer;

namespace mediatest {

struct Clips {
    QString dir; // the shared media directory
    QString bands; // 10 s, 25 fps, sound, keyframe every 0.5 s, index at the front
    QString bandsTail; // the same with its index at the end
    QString lowFps; // 6 s at 2 frames per second, sound
    QString hlsPlaylist; // the bands clip as HLS, 2 s segments
    QString still; // a single picture: media without a length
};

// Generates what is missing (once per process); fails the test when ffmpeg fails.
const Clips &clips();

inline constexpr std::chrono::milliseconds kBandsLength { 10000 };

// Serves the shared media directory under /media/ (with byte ranges), and:
//   /garbage.mp4      random bytes
//   /truncated.mp4    the first 40 % of the bands clip (index at the front)
//   /truncated-tail.mp4  the first 40 % of the bands clip with its index at the end
//   /playlist.m3u     a playlist naming the bands clip on this server, twice
//   /mixed.m3u        a playlist naming a missing file, then the bands clip
//   /unsafe.m3u       a playlist naming a lavfi:// graph and the bands clip as a local file
// stalledUrl() is a server that takes the connection and never answers.
class MediaServer {
public:
    MediaServer();
    ~MediaServer();

    QString url(const QString &path) const { return m_http.baseUrl() + path; }
    QString bandsUrl() const { return url(QStringLiteral("/media/media-test-bands.mp4")); }
    QString hlsUrl() const { return url(QStringLiteral("/media/media-test-bands-hls/index.m3u8")); }
    QString stalledUrl() const;

private:
    testsupport::LoopbackHttp m_http;
    std::unique_ptr<QTcpServer> m_stalled;
};

// One server for the whole test process.
MediaServer &server();

} // namespace mediatest
