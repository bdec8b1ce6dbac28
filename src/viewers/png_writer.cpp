#include "viewers/png_writer.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "io/two_parts.h"

namespace {

void put32(std::string& out, uint32_t v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(b, 4);
}

void chunk(std::string& out, const char* type, const char* data, size_t size) {
    put32(out, static_cast<uint32_t>(size));
    const size_t start = out.size();
    out.append(type, 4);
    out.append(data, size);
    // libdeflate's CRC runs on the carry-less multiply: a fraction of zlib's time on the
    // megabytes of picture data, summed on one core after the pieces are done.
    put32(out, libdeflate_crc32(0, out.data() + start, size + 4));
}

// The bits an order-0 coder needs for bytes with these counts, less a constant of the row
// length: what deflate's Huffman codes come close to on rows with few long matches.
double entropyCost(const uint32_t* counts) {
    double bits = 0;
    for (int v = 0; v < 256; ++v)
        if (counts[v] > 1) bits -= counts[v] * std::log2(static_cast<double>(counts[v]));
    return bits;
}

inline uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Packs row y of a 32-bit image into 3-byte RGB.
void packRow(const QImage& image, int y, uint8_t* out) {
    const QRgb* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
        out[3 * x] = static_cast<uint8_t>(qRed(p[x]));
        out[3 * x + 1] = static_cast<uint8_t>(qGreen(p[x]));
        out[3 * x + 2] = static_cast<uint8_t>(qBlue(p[x]));
    }
}

// Rows [y0, y1) filtered, each as its filter byte and the filtered bytes.
void filterRows(const QImage& image, int y0, int y1, std::vector<uint8_t>& out) {
    const size_t n = static_cast<size_t>(image.width()) * 3;
    std::vector<uint8_t> prev(n, 0), cur(n), cand(5 * n);
    if (y0 > 0) packRow(image, y0 - 1, prev.data());
    out.resize((n + 1) * static_cast<size_t>(y1 - y0));
    uint8_t* o = out.data();
    for (int y = y0; y < y1; ++y) {
        packRow(image, y, cur.data());
        uint8_t* none = cand.data();
        uint8_t* sub = none + n;
        uint8_t* up = sub + n;
        uint8_t* avg = up + n;
        uint8_t* pae = avg + n;
        uint32_t counts[5][256] = {};
        for (size_t i = 0; i < n; ++i) {
            const int x = cur[i], a = i >= 3 ? cur[i - 3] : 0, b = prev[i],
                      c = i >= 3 ? prev[i - 3] : 0;
            none[i] = static_cast<uint8_t>(x);
            sub[i] = static_cast<uint8_t>(x - a);
            up[i] = static_cast<uint8_t>(x - b);
            avg[i] = static_cast<uint8_t>(x - ((a + b) >> 1));
            pae[i] = static_cast<uint8_t>(x - paeth(a, b, c));
            ++counts[0][none[i]];
            ++counts[1][sub[i]];
            ++counts[2][up[i]];
            ++counts[3][avg[i]];
            ++counts[4][pae[i]];
        }
        // The filter whose bytes are the most predictable as a whole. The smaller sum of
        // magnitudes, the usual rule, favours small differences; on text and flat areas it
        // picks a filter that scatters them over many values, and it lost 5% there at level
        // 10 (and nothing on photos) against this count.
        double cost[5];
        for (int f = 0; f < 5; ++f) cost[f] = entropyCost(counts[f]);
        const int best = static_cast<int>(std::min_element(cost, cost + 5) - cost);
        *o++ = static_cast<uint8_t>(best);
        std::copy_n(cand.data() + n * static_cast<size_t>(best), n, o);
        o += n;
        std::swap(prev, cur);
    }
}

struct Piece {
    int y0 = 0, y1 = 0;
    std::string deflated;
    uint32_t adler = 1;
    size_t length = 0;
    bool done = false;
};

// libdeflate writes whole streams: the last block of each carries the final flag and ends
// mid-byte. To chain pieces into one stream, find that block by walking the piece with
// zlib's block-at-a-time inflate, clear its flag, and close the piece with an empty stored
// block, which ends on a byte boundary (what a sync flush would have written).
bool chainable(std::string& deflated) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(deflated.data());
    z.avail_in = uInt(deflated.size());
    thread_local std::vector<uint8_t> scratch(size_t{1} << 16);
    size_t finalHeaderBit = 0;  // the first block starts at bit 0
    int unused = -1;
    for (;;) {
        z.next_out = scratch.data();
        z.avail_out = uInt(scratch.size());
        const int rc = inflate(&z, Z_BLOCK);
        if (rc != Z_OK) break;  // the stream ends at a block boundary first; anything else is bad
        if (!(z.data_type & 128)) continue;  // stopped for room, mid-block
        // Right after an end-of-block code. Flag 64: that was the final block, and the low bits
        // are the padding after it; else the next block's header starts here.
        const int bits = z.data_type & 63;
        if (z.data_type & 64) {
            unused = bits;
            break;
        }
        finalHeaderBit = size_t(z.total_in) * 8 - size_t(bits);
    }
    inflateEnd(&z);
    if (unused < 0) return false;
    deflated[finalHeaderBit / 8] =
        char(uint8_t(deflated[finalHeaderBit / 8]) & ~(1u << (finalHeaderBit % 8)));
    // The stored block's three header bits are zeros, as is the padding after the end code.
    if (unused < 3) deflated.push_back('\0');
    deflated.append("\0\0\xff\xff", 4);
    return true;
}

bool compressPiece(const QImage& image, Piece& piece, bool last, int level,
                   const std::atomic<bool>* cancel) {
    if (cancel && cancel->load(std::memory_order_relaxed)) return false;
    thread_local std::vector<uint8_t> data;
    filterRows(image, piece.y0, piece.y1, data);
    piece.length = data.size();
    piece.adler = libdeflate_adler32(1, data.data(), data.size());
    struct Compressor {
        libdeflate_compressor* c = nullptr;
        int level = 0;
        ~Compressor() { libdeflate_free_compressor(c); }
    };
    thread_local Compressor comp;
    if (!comp.c || comp.level != level) {
        libdeflate_free_compressor(comp.c);
        comp.c = libdeflate_alloc_compressor(level);
        comp.level = level;
    }
    if (!comp.c) return false;
    // Compressed into a buffer kept by the thread: sizing the piece's own string to the bound
    // would clear a megabyte per piece only to cut most of it off again.
    thread_local std::vector<uint8_t> packed;
    packed.resize(std::max(packed.size(), libdeflate_deflate_compress_bound(comp.c, data.size())));
    const size_t n =
        libdeflate_deflate_compress(comp.c, data.data(), data.size(), packed.data(), packed.size());
    if (n == 0) return false;
    piece.deflated.reserve(n + 5);
    piece.deflated.assign(reinterpret_cast<const char*>(packed.data()), n);
    if (!last && !chainable(piece.deflated)) return false;
    piece.done = true;
    return true;
}

// Pieces of at most a megabyte of rows, so Esc is seen between them (libdeflate compresses
// a piece in one call). They shrink towards the end, each a quarter of what is left: the two
// cores take them as they come free, and the last ones are small enough that neither waits
// long for the other. Every piece costs a few hundred bytes of lost context, so not smaller.
std::vector<Piece> planPieces(int w, int h) {
    const size_t rowLen = static_cast<size_t>(w) * 3 + 1;
    constexpr size_t kLargest = size_t{1} << 20, kSmallest = size_t{1} << 17;
    std::vector<Piece> pieces;
    for (int y = 0; y < h;) {
        const size_t left = rowLen * static_cast<size_t>(h - y);
        const size_t bytes = std::clamp(left / 4, kSmallest, kLargest);
        Piece p;
        p.y0 = y;
        p.y1 = y + static_cast<int>(std::clamp<size_t>(bytes / rowLen, 1, size_t(h - y)));
        y = p.y1;
        pieces.push_back(std::move(p));
    }
    return pieces;
}

}  // namespace

std::string encodePng(const QImage& in, int level, const std::atomic<bool>* cancel) {
    const QImage image =
        in.format() == QImage::Format_RGB32 ? in : in.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    if (w <= 0 || h <= 0) return {};

    std::vector<Piece> pieces = planPieces(w, h);
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < pieces.size();)
            if (!compressPiece(image, pieces[i], i + 1 == pieces.size(), level, cancel)) return;
    };
    if (pieces.size() > 1)
        runTwoParts(work, work);
    else
        work();
    // A piece left by a helper that stopped early is finished here.
    for (size_t i = 0; i < pieces.size(); ++i)
        if (!pieces[i].done &&
            !compressPiece(image, pieces[i], i + 1 == pieces.size(), level, cancel))
            return {};

    size_t streamSize = 2 + 4;
    for (const Piece& p : pieces) streamSize += p.deflated.size();
    std::string stream;
    stream.reserve(streamSize);
    // zlib header: deflate, 32 KB window, level class taken from the level asked for.
    const int levelClass = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3;
    const int cmf = 0x78;
    int flg = levelClass << 6;
    flg += 31 - ((cmf * 256 + flg) % 31);
    stream.push_back(char(cmf));
    stream.push_back(char(flg));
    uLong adler = 1;
    for (const Piece& p : pieces) {
        stream += p.deflated;
        adler = adler32_combine(adler, uLong(p.adler), z_off_t(p.length));
    }
    put32(stream, static_cast<uint32_t>(adler));

    constexpr size_t kIdat = 1 << 20;
    std::string out;
    out.reserve(8 + 25 + stream.size() + 12 * (stream.size() / kIdat + 1) + 12);
    out.append("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    put32(ihdr, static_cast<uint32_t>(w));
    put32(ihdr, static_cast<uint32_t>(h));
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, true colour, no interlace
    chunk(out, "IHDR", ihdr.data(), ihdr.size());
    for (size_t at = 0; at < stream.size(); at += kIdat)
        chunk(out, "IDAT", stream.data() + at, std::min(kIdat, stream.size() - at));
    chunk(out, "IEND", "", 0);
    return out;
}
