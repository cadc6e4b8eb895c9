/*
 * Works out how long one run of a GIF lasts and signals when that time is over. Setting a source
 * or starting leads to measureCycle, which resets the state and launches the measure coroutine.
 * That fetches the bytes, has the walker add up the frame delays and starts the one-shot timer,
 * whose timeout calls complete. m_generation ties each measurement to the latest request, so late
 * results are discarded.
 */
#include "shell/gif_image_state.h"

#include "ui/image_cache.h"

#include <QPointer>

namespace imm {

namespace {

// Walks the GIF's blocks without decoding a pixel: the display times live in the graphic
// control block in front of each frame. (The toolkit's decoder reports 100 ms for a frame that
// states none, which would turn "no durations" into a made-up cycle.)
class GifWalker {
public:
    explicit GifWalker(const QByteArray &bytes) : m_data(bytes) { }

    std::optional<std::chrono::milliseconds> frameTimeSum()
    {
        if (!m_data.startsWith("GIF87a") && !m_data.startsWith("GIF89a"))
            return std::nullopt;
        m_pos = 6;
        // The 6-byte signature is followed by a 7-byte screen descriptor with its flags at offset
        // 4; the global colour table, if any, comes right after.
        const int screenFlags = byteAt(m_pos + 4);
        if (screenFlags < 0 || !skip(7) || !skipColourTable(screenFlags))
            return std::nullopt;
        qint64 total = 0;
        int frames = 0;
        int pendingDelay = 0;
        // Running out of data between blocks ends the walk like the 0x3B trailer does, while a cut
        // inside a block gives no result.
        while (m_pos < m_data.size()) {
            const int introducer = byteAt(m_pos++);
            if (introducer == 0x3B)
                break;
            if (introducer == 0x21) {
                const int label = byteAt(m_pos++);
                if (label < 0)
                    return std::nullopt;
                if (label == 0xF9) {
                    const int size = byteAt(m_pos);
                    if (size >= 3) {
                        const int low = byteAt(m_pos + 2);
                        const int high = byteAt(m_pos + 3);
                        if (low < 0 || high < 0)
                            return std::nullopt;
                        // The delay is stored low byte first in hundredths of a second: bytes 0x0A
                        // 0x00 give 100 ms. m_pos still points at the size byte, from which
                        // skipSubBlocks continues.
                        pendingDelay = (low | (high << 8)) * 10;
                    }
                }
                if (!skipSubBlocks())
                    return std::nullopt;
            } else if (introducer == 0x2C) {
                const int imageFlags = byteAt(m_pos + 8);
                // Nine descriptor bytes with the flags last, an optional local colour table, one
                // byte of LZW code size, then the pixel data in sub-blocks.
                if (imageFlags < 0 || !skip(9) || !skipColourTable(imageFlags) || !skip(1)
                    || !skipSubBlocks())
                    return std::nullopt;
                ++frames;
                total += pendingDelay;
                // A delay belongs to the next frame only and must not carry over to later ones.
                pendingDelay = 0;
            } else {
                return std::nullopt;
            }
        }
        if (frames == 0)
            return std::nullopt;
        return std::chrono::milliseconds(total);
    }

private:
    int byteAt(qsizetype pos) const
    {
        // The unsigned cast keeps bytes from 0x80 up positive, so -1 can only mean past the end.
        return pos >= 0 && pos < m_data.size() ? static_cast<unsigned char>(m_data[pos]) : -1;
    }

    bool skip(qsizetype count)
    {
        if (m_pos + count > m_data.size())
            return false;
        m_pos += count;
        return true;
    }

    // The low three bits give the table size: 0x87 means 3 << 8, or 768 bytes, and 0x80 means 6.
    bool skipColourTable(int flags) { return (flags & 0x80) == 0 || skip(3 << ((flags & 7) + 1)); }

    bool skipSubBlocks()
    {
        for (;;) {
            const int size = byteAt(m_pos++);
            if (size < 0)
                return false;
            if (size == 0)
                return true;
            if (!skip(size))
                return false;
        }
    }

    // A reference, so the bytes have to outlive the walker.
    const QByteArray &m_data;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<std::chrono::milliseconds> gifFrameTimeSum(const QByteArray &bytes)
{
    return GifWalker(bytes).frameTimeSum();
}

} // namespace imm

ImmGifImageState::ImmGifImageState(QObject *parent) : QObject(parent)
{
    m_cycleTimer.setSingleShot(true);
    connect(&m_cycleTimer, &QTimer::timeout, this, &ImmGifImageState::complete);
}

void ImmGifImageState::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    emit changed();
    // Before the start the address is only stored; start() then measures whichever one was set
    // last.
    if (m_started)
        measureCycle();
}

void ImmGifImageState::start()
{
    if (m_started)
        return;
    m_started = true;
    measureCycle();
}

void ImmGifImageState::measureCycle()
{
    // Without this, the previous run's timer could report completion for the new one.
    m_cycleTimer.stop();
    m_completed = false;
    m_cycleMs = 0;
    emit changed();
    measure(m_source, ++m_generation);
}

QCoro::Task<> ImmGifImageState::measure(QString source, int generation)
{
    QPointer guard(this);
    std::chrono::milliseconds cycle = imm::kGifFallbackCycle;
    try {
        const QByteArray bytes = co_await ImageCache::instance().fetch(source);
        const auto sum = imm::gifFrameTimeSum(bytes);
        // A sum of 0 means the frames state no times, and the fallback length stays.
        if (sum && sum->count() > 0)
            cycle = *sum;
    } catch (...) {
        // An unreadable GIF still gets a run of the usual length.
    }
    // A newer address started its own measurement; this one's result no longer applies.
    if (!guard || generation != m_generation)
        co_return;
    m_cycleMs = int(std::min<qint64>(cycle.count(), std::numeric_limits<int>::max()));
    emit changed();
    m_cycleTimer.start(cycle);
}

void ImmGifImageState::complete()
{
    // Reached from the timer or directly. If called early, the timer's later call ends here, so
    // cycleCompleted fires once per measureCycle.
    if (m_completed)
        return;
    m_completed = true;
    emit changed();
    emit cycleCompleted();
}
