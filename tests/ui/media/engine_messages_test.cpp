// The decoders' messages never reach the terminal, however players come and go. They go to
// the first engine instance the process makes, and to the terminal once that one is gone: the
// process's first player, made and destroyed before another opens broken media, is the case
// that shows where they land. The test catches its own standard error, so it has its own process.

#include "test_media.h"

#include "media/mpv_player.h"
#include "support/task_runner.h"

#include <gmock/gmock.h>

#include <QFile>
#include <QTemporaryFile>

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::spinUntil;

namespace {

// Standard error into a file while it lives.
class CapturedStderr {
public:
    CapturedStderr()
    {
        EXPECT_TRUE(m_file.open());
        std::fflush(stderr);
        m_saved = dup(2);
        dup2(m_file.handle(), 2);
    }
    ~CapturedStderr() { restore(); }

    QByteArray text()
    {
        restore();
        QFile read(m_file.fileName());
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

TEST(EngineMessages, StayOffTheTerminalAsPlayersComeAndGo)
{
    // The media and its server first: generating the clips runs ffmpeg, which may print.
    const mediatest::Clips &clips = mediatest::clips();
    const QString truncated = mediatest::server().url(QStringLiteral("/truncated-tail.mp4"));

    CapturedStderr captured;
    {
        MpvPlayer first;
        runTask(first.open(clips.bands, false), 20s);
        first.dispose();
    }
    // A file cut before its index: the demuxer complains that it finds none.
    MpvPlayer second;
    EXPECT_THROW(runTask(second.open(truncated, true), 20s), std::exception);
    second.dispose();

    const QByteArray text = captured.text();
    EXPECT_FALSE(text.contains(" @ 0x")) << text.left(2000).toStdString();
}

} // namespace
