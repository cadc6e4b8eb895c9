#pragma once

// A tiny GIF writer for tests: 4x4 frames, each one palette colour, with or without a graphic
// control block (display time in hundredths of a second).

#include <QByteArray>

#include <optional>
#include <vector>

inline QByteArray makeGif(const std::vector<std::optional<int>> &delays)
{
    QByteArray g("GIF89a");
    auto u16 = [&g](int v) {
        g.append(char(v & 0xff));
        g.append(char((v >> 8) & 0xff));
    };
    u16(4);
    u16(4);
    g.append(char(0x81)); // global colour table of four entries
    g.append(char(0));
    g.append(char(0));
    const unsigned char palette[12] = { 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255 };
    g.append(reinterpret_cast<const char *>(palette), 12);
    g.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    int colour = 0;
    for (const auto &delay : delays) {
        if (delay) {
            g.append("\x21\xF9\x04\x00", 4);
            u16(*delay);
            g.append(char(0));
            g.append(char(0));
        }
        g.append(char(0x2C));
        u16(0);
        u16(0);
        u16(4);
        u16(4);
        g.append(char(0));
        g.append(char(2)); // LZW minimum code size
        // Clear code before every pixel keeps every code 3 bits wide.
        QByteArray data;
        quint32 bits = 0;
        int count = 0;
        auto put = [&](int code) {
            bits |= quint32(code) << count;
            count += 3;
            while (count >= 8) {
                data.append(char(bits & 0xff));
                bits >>= 8;
                count -= 8;
            }
        };
        const int pixel = colour++ % 3 + 1;
        for (int i = 0; i < 16; ++i) {
            put(4);
            put(pixel);
        }
        put(5);
        if (count)
            data.append(char(bits & 0xff));
        g.append(char(data.size()));
        g.append(data);
        g.append(char(0));
    }
    g.append(char(0x3B));
    return g;
}
