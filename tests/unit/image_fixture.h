#pragma once

#include <zlib.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "file_bytes.h"

// Small pictures and files for the viewer and export tests, made on the spot.
namespace imagefix {

inline std::string encode(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter w(&buffer, format);
    if (quality >= 0) w.setQuality(quality);
    w.write(image);
    return bytes.toStdString();
}

// Left half red, right half blue.
inline QImage halves(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, x < w / 2 ? qRgb(220, 0, 0) : qRgb(0, 0, 220));
    return img;
}

// A JPEG carrying an EXIF orientation (6: the camera was turned, show it turned clockwise).
inline std::string jpegWithOrientation(const QImage& image, int orientation) {
    const std::string jpeg = encode(image, "jpeg", 95);
    std::string tiff("MM\0\x2a\0\0\0\x08", 8);
    tiff += std::string("\0\x01", 2);                    // one entry
    tiff += std::string("\x01\x12\0\x03\0\0\0\x01", 8);  // Orientation, SHORT, 1
    tiff += std::string(1, '\0') + char(orientation) + std::string(2, '\0');
    tiff += std::string(4, '\0');  // no next directory
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    const size_t len = body.size() + 2;
    std::string app1 = std::string("\xff\xe1", 2) + char(len >> 8) + char(len & 0xff) + body;
    return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

inline void put32(std::string& s, uint32_t v) {
    for (int shift : {24, 16, 8, 0}) s.push_back(char((v >> shift) & 0xff));
}

inline void pngChunk(std::string& out, const char* type, const std::string& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    put32(out, static_cast<uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

// A tiny file whose header claims a w x h true-colour picture.
inline std::string pngClaiming(uint32_t w, uint32_t h) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    put32(ihdr, w);
    put32(ihdr, h);
    ihdr += std::string("\x08\x02\0\0\0", 5);
    pngChunk(out, "IHDR", ihdr);
    pngChunk(out, "IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    pngChunk(out, "IEND", "");
    return out;
}

// An uncompressed 24-bit TGA, rows from the bottom as most writers store them, with the
// footer of version 2 that Qt's reader asks for. Qt reads TGA but cannot write it.
inline std::string tgaFile(const QImage& image) {
    const int w = image.width(), h = image.height();
    std::string out("\0\0\x02\0\0\0\0\0\0\0\0\0", 12);
    for (int v : {w, h}) {
        out.push_back(char(v & 0xff));
        out.push_back(char(v >> 8));
    }
    out += std::string("\x18\0", 2);  // 24 bits, origin at the bottom left
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(x, y);
            out.push_back(char(qBlue(p)));
            out.push_back(char(qGreen(p)));
            out.push_back(char(qRed(p)));
        }
    out += std::string(8, '\0');  // no extension area, no developer directory
    out += std::string("TRUEVISION-XFILE.\0", 18);
    return out;
}

// The facts of a PNG file that the export promises.
struct PngFacts {
    int width = 0, height = 0, depth = 0, colourType = -1, zlibLevelClass = -1;
    bool ok = false;
};
inline uint32_t get32(const std::string& s, size_t at) {
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}
inline PngFacts pngFacts(const std::string& file) {
    PngFacts f;
    if (file.size() < 33 || file.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return f;
    f.width = int(get32(file, 16));
    f.height = int(get32(file, 20));
    f.depth = uint8_t(file[24]);
    f.colourType = uint8_t(file[25]);
    const size_t idat = file.find("IDAT");
    if (idat == std::string::npos) return f;
    f.zlibLevelClass = uint8_t(file[idat + 5]) >> 6;  // FLEVEL of the zlib header
    f.ok = true;
    return f;
}

}  // namespace imagefix
