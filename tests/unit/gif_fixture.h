#pragma once

// Animated GIFs written byte by byte for the tests: Qt reads GIF but cannot write it. Each
// frame is one colour of a four-colour table, shown for its delay.
#include <QByteArray>
#include <QColor>
#include <QSize>
#include <array>
#include <optional>
#include <vector>

struct GifFrame {
    int colour = 0;   // index into the table, 0 to 3
    int delayCs = 0;  // hundredths of a second, as the file holds it
};

namespace gif_detail {

inline void put16(QByteArray& out, int v) {
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

// The pixels as LZW codes of 3 bits that never grow the code table past them: a clear code
// before every two pixels keeps the table at its first free entries.
inline QByteArray pixelCodes(int pixels, int colour) {
    constexpr int kClear = 4, kEnd = 5;
    std::vector<int> codes;
    for (int i = 0; i < pixels; ++i) {
        if (i % 2 == 0) codes.push_back(kClear);
        codes.push_back(colour);
    }
    codes.push_back(kEnd);
    QByteArray bytes;
    unsigned acc = 0;
    int bits = 0;
    for (int c : codes) {
        acc |= unsigned(c) << bits;
        bits += 3;
        while (bits >= 8) {
            bytes.append(char(acc & 0xff));
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0) bytes.append(char(acc & 0xff));
    return bytes;
}

}  // namespace gif_detail

// loops: the NETSCAPE repeat count (0 for ever); none leaves the block out. frame: the size
// of every frame, at the canvas's top left; none fills the canvas.
inline QByteArray animatedGif(int width, int height, const std::array<QRgb, 4>& table,
                              const std::vector<GifFrame>& frames, std::optional<int> loops = 0,
                              std::optional<QSize> frame = std::nullopt) {
    using namespace gif_detail;
    const int frameW = frame ? frame->width() : width, frameH = frame ? frame->height() : height;
    QByteArray out("GIF89a");
    put16(out, width);
    put16(out, height);
    out.append(char(0x91));  // a global table of 4 colours, 2 bits each
    out.append(char(0));
    out.append(char(0));
    for (QRgb c : table) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    if (loops) {
        out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
        put16(out, *loops);
        out.append(char(0));
    }
    for (const GifFrame& f : frames) {
        out.append("\x21\xf9\x04\x04", 4);  // control block: keep the frame in place
        put16(out, f.delayCs);
        out.append(char(0));
        out.append(char(0));
        out.append(char(0x2c));
        put16(out, 0);
        put16(out, 0);
        put16(out, frameW);
        put16(out, frameH);
        out.append(char(0));
        out.append(char(2));  // the smallest LZW code size
        const QByteArray codes = pixelCodes(frameW * frameH, f.colour);
        for (qsizetype at = 0; at < codes.size(); at += 255) {
            const QByteArray block = codes.mid(at, 255);
            out.append(char(block.size()));
            out.append(block);
        }
        out.append(char(0));
    }
    out.append(char(0x3b));
    return out;
}
