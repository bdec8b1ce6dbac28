#include "viewers/line_index.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "base/big_alloc.h"

namespace {

// Calls at(i) for the offset of every LF and CR in d[0, n), in order. Sixty-four bytes a step
// where the processor has AVX2 (most steps of a log hold no line end or one), sixteen
// otherwise; the callback is inlined into each, so nothing is stored between the two. A step
// with no CR at all (nearly every one, outside files from Windows) calls lf(i) instead, which
// need not tell the two apart.
__attribute__((target("avx2"))) inline uint32_t maskOf(const char* at, char c) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(c))));
}

template <class F, class L>
__attribute__((target("avx2"))) void forEachBreakAvx2(const char* d, size_t n, F&& at, L&& lf) {
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        uint64_t lfs = maskOf(d + i, '\n') | (uint64_t{maskOf(d + i + 32, '\n')} << 32);
        const uint64_t crs = maskOf(d + i, '\r') | (uint64_t{maskOf(d + i + 32, '\r')} << 32);
        if (crs == 0) {
            while (lfs) {
                lf(i + static_cast<size_t>(__builtin_ctzll(lfs)));
                lfs &= lfs - 1;
            }
            continue;
        }
        uint64_t m = lfs | crs;
        while (m) {
            at(i + static_cast<size_t>(__builtin_ctzll(m)));
            m &= m - 1;
        }
    }
    for (; i < n; ++i)
        if (d[i] == '\n' || d[i] == '\r') at(i);
}

template <class F, class L>
void forEachBreakSse2(const char* d, size_t n, F&& at, L&&) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        uint32_t m = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
        while (m) {
            at(i + static_cast<size_t>(__builtin_ctz(m)));
            m &= m - 1;
        }
    }
    for (; i < n; ++i)
        if (d[i] == '\n' || d[i] == '\r') at(i);
}

template <class F, class L>
void forEachBreak(const char* d, size_t n, F&& at, L&& lf) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        forEachBreakAvx2(d, n, at, lf);
    else
        forEachBreakSse2(d, n, at, lf);
}

}  // namespace

LineIndex::LineIndex(std::shared_ptr<const TextSource> source, size_t blockBytes, size_t readBytes,
                     uint64_t splitFrom)
    : source_(std::move(source)),
      encoding_(source_->encoding()),
      unit_(unitBytes(encoding_)),
      blockBytes_(std::max<size_t>(blockBytes, 8) & ~(unit_ - 1)),
      readBytes_((std::max<size_t>(readBytes, 2) + unit_ - 1) & ~(unit_ - 1)),
      // A UTF-16 file is scanned by one worker: a half must begin on a unit.
      splitFrom_(unit_ == 2 ? UINT64_MAX : splitFrom),
      total_(source_->size()) {
    // At most one block per byte; chunks grow with the file so the table stays small.
    const uint64_t most = std::max<uint64_t>(total_, 1);
    while ((most >> chunkBits_) > 65536) ++chunkBits_;
    chunkMask_ = (size_t{1} << chunkBits_) - 1;
    chunks_ = std::make_unique_for_overwrite<uint64_t*[]>(kMaxChunks);
    published_.total = total_;
    end_ = total_;
}

LineIndex::LineIndex(std::shared_ptr<const TextSource> source, size_t blockBytes, size_t readBytes,
                     SecondHalf half)
    : LineIndex(std::move(source), blockBytes, readBytes, 0) {
    pos_ = base_ = lineFrom_ = firstBytes_ = half.from;
    total_ = end_ = half.to;
}

LineIndex::~LineIndex() {
    cancel();
    if (worker_.joinable()) worker_.join();
    second_.reset();
    for (size_t k = 0; k < chunkCount_; ++k)
        BigAllocator<uint64_t>().deallocate(chunks_[k], chunkMask_ + 1);
}

void LineIndex::newChunk() {
    // Published before the starts in it, by the same mutex that publishes the count.
    chunks_[chunkCount_] = BigAllocator<uint64_t>().allocate(chunkMask_ + 1);
    next_ = chunks_[chunkCount_++];
    room_ = chunkMask_ + 1;
}

void LineIndex::pushContinued(uint64_t value) {
    {
        std::lock_guard lock(mutex_);
        continued_.push_back(count_);
    }
    push(value | kContinued);
}

uint64_t LineIndex::lineNumberOf(size_t block) const {
    std::lock_guard lock(mutex_);
    const auto upTo = std::upper_bound(continued_.begin(), continued_.end(), block);
    return block + 1 - static_cast<uint64_t>(upTo - continued_.begin());
}

size_t LineIndex::blockOfLine(uint64_t line, size_t count) const {
    if (count == 0) return 0;
    std::lock_guard lock(mutex_);
    // Block b starts line b + 1 - (continuations up to b): step b until the two agree.
    uint64_t b = line > 0 ? line - 1 : 0;
    for (;;) {
        const auto upTo = std::upper_bound(continued_.begin(), continued_.end(), b);
        const uint64_t next =
            (line > 0 ? line - 1 : 0) + static_cast<uint64_t>(upTo - continued_.begin());
        if (next == b || next >= count)
            return static_cast<size_t>(std::min<uint64_t>(next, count - 1));
        b = next;
    }
}

bool LineIndex::extend(uint64_t newTotal) {
    if (worker_.joinable()) {
        if (!progress().complete) return false;
        worker_.join();
    }
    if (newTotal <= total_ || pos_ < total_ || cancelled()) return false;
    // The scan ended at the old end; a line ended there leaves the next to start there,
    // unless it ended in a CR whose LF may be what was appended.
    if (count_ == 0)
        push(pos_);
    else if (lineFrom_ == pos_ && endsInCr())
        pendingCr_ = true;
    else if (lineFrom_ == pos_)
        push(pos_);
    total_ = end_ = newTotal;
    std::lock_guard lock(mutex_);
    published_.total = newTotal;
    published_.complete = false;
    published_.count = count_;
    return true;
}

bool LineIndex::endsInCr() const {
    if (pos_ < unit_ || pos_ % unit_ != 0) return false;
    char last[2] = {};
    if (source_->read(pos_ - unit_, unit_, last) != unit_) return false;
    return unit_ == 2 ? unitAt(last, encoding_) == '\r' : last[0] == '\r';
}

void LineIndex::cancel() { cancel_ = true; }

void LineIndex::wait() {
    if (worker_.joinable()) worker_.join();
}

LineIndex::Progress LineIndex::progress() const {
    std::lock_guard lock(mutex_);
    return published_;
}

size_t LineIndex::blockAt(uint64_t offset, size_t count) const {
    if (count == 0) return 0;
    size_t lo = 0, hi = count;  // the answer is in [lo, hi)
    while (hi - lo > 1) {
        const size_t mid = lo + (hi - lo) / 2;
        if (startOf(mid) <= offset)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

void LineIndex::publish(bool complete) {
    std::lock_guard lock(mutex_);
    published_.count = count_;
    published_.scanned = pos_;
    published_.complete = complete;
}

void LineIndex::splitLongLine(uint64_t limit) {
    while (limit > lineFrom_ && limit - lineFrom_ > blockBytes_) {
        uint64_t c = lineFrom_ + blockBytes_;
        // Never split a character: step over up to three continuation bytes, or the second
        // half of a UTF-16 surrogate pair.
        if (unit_ == 2) {
            if (c + 2 <= limit && (unitAtOffset(c) & 0xFC00) == 0xDC00) c += 2;
        } else if (encoding_ == TextEncoding::Utf8) {
            for (int k = 0; k < 3 && c < limit && (byteAt(c) & 0xC0) == 0x80; ++k) ++c;
        }
        if (c >= limit) return;
        pushContinued(c);
        lineFrom_ = c;
    }
}

bool LineIndex::scanWindow() {
    if (cancelled() || pos_ >= end_) return false;
    if (buf_.empty()) {
        buf_.assign(kTail + readBytes_, '\0');
    } else {
        // Keep the last bytes read: splitting a line may look a few bytes back.
        const size_t last = static_cast<size_t>(pos_ - base_);
        std::memmove(buf_.data(), buf_.data() + last, kTail);
    }
    uint64_t want64 = std::min<uint64_t>(readBytes_, end_ - pos_);
    if (pos_ < firstBytes_) want64 = std::min(want64, firstBytes_ - pos_);
    const size_t want = static_cast<size_t>(want64);
    const char* d = buf_.data() + kTail;
    const size_t got = source_->read(pos_, want, buf_.data() + kTail);
    base_ = pos_;
    pos_ += got;
    if (got == 0) return false;  // the file shrank

    if (unit_ == 2) {
        scanUnits(d, got);
        return got == want;
    }
    auto lineBreak = [&](uint64_t terminator, uint64_t next) {
        if (terminator - lineFrom_ > blockBytes_) splitLongLine(terminator);
        if (next < total_) push(next);
        lineFrom_ = next;
    };
    if (pendingCr_) {
        pendingCr_ = false;
        if (d[0] != '\n') lineBreak(base_ - 1, base_);  // a lone CR ended the last window
    }
    forEachBreak(
        d, got,
        [&](size_t i) {
            const uint64_t p = base_ + i;
            if (d[i] == '\n') {
                const bool crlf = p > lineFrom_ && byteAt(p - 1) == '\r';
                lineBreak(crlf ? p - 1 : p, p + 1);
            } else if (i + 1 < got) {
                if (d[i + 1] != '\n') lineBreak(p, p + 1);  // CR LF: the LF ends the line
            } else if (p + 1 >= end_) {
                lineBreak(p, p + 1);
            } else {
                pendingCr_ = true;
            }
        },
        [&](size_t i) {
            // Only the first byte of a step can follow a CR, the last of the step before.
            const uint64_t p = base_ + i;
            const bool crlf = (i & 63) == 0 && p > lineFrom_ && byteAt(p - 1) == '\r';
            lineBreak(crlf ? p - 1 : p, p + 1);
        });
    // A line with no end in sight is still split as it goes, so the split points stay within
    // the bytes kept for the next window.
    if (pos_ >= lineFrom_ + 4) splitLongLine(pos_ - 4);
    return got == want;
}

void LineIndex::scanUnits(const char* d, size_t got) {
    auto lineBreak = [&](uint64_t terminator, uint64_t next) {
        if (terminator - lineFrom_ > blockBytes_) splitLongLine(terminator);
        if (next < total_) push(next);
        lineFrom_ = next;
    };
    // Windows begin on a unit (read sizes are even); an odd byte can only end the file.
    if (pendingCr_) {
        pendingCr_ = false;
        if (got < 2 || unitAt(d, encoding_) != '\n') lineBreak(base_ - 2, base_);
    }
    for (size_t i = 0; i + 2 <= got; i += 2) {
        const char16_t u = unitAt(d + i, encoding_);
        if (u != '\n' && u != '\r') continue;
        const uint64_t p = base_ + i;
        if (u == '\n') {
            const bool crlf = p >= lineFrom_ + 2 && unitAtOffset(p - 2) == '\r';
            lineBreak(crlf ? p - 2 : p, p + 2);
        } else if (i + 4 <= got) {
            if (unitAt(d + i + 2, encoding_) != '\n') lineBreak(p, p + 2);
        } else if (p + 2 >= end_) {
            lineBreak(p, p + 2);
        } else {
            pendingCr_ = true;
        }
    }
    if (pos_ >= lineFrom_ + 4) splitLongLine(pos_ - 4);
}

void LineIndex::finish() {
    if (pendingCr_) {
        pendingCr_ = false;
        splitLongLine(pos_ - unit_);
    } else {
        splitLongLine(pos_);
    }
    // A file that shrank to just after a line end leaves no line there.
    if (count_ > 1 && entry(count_ - 1) == pos_) {
        --count_;
        --next_;
        ++room_;
    }
}

void LineIndex::buildAll() {
    if (count_ == 0 && total_ > 0) push(0);
    while (scanWindow()) {
    }
    if (!cancelled()) finish();
    publish(!cancelled());
}

void LineIndex::scanFirst(uint64_t firstBytes) {
    firstBytes_ = firstBytes;
    if (count_ == 0 && total_ > 0) push(0);
    bool more = true;
    while (pos_ < firstBytes && (more = scanWindow())) {
    }
    if (!more || pos_ >= total_) {
        finish();
        publish(true);
        return;
    }
    publish(false);
}

uint64_t LineIndex::halfway() const {
    if (parentCancel_ || total_ - pos_ < splitFrom_) return total_;
    // An LF always ends a line, whatever came before it: the byte after one starts a line.
    constexpr size_t kLook = 64 * 1024;
    std::string window;
    for (uint64_t at = pos_ + (total_ - pos_) / 2; at < total_ && !cancelled(); at += kLook) {
        window = source_->read(at, kLook);
        if (const void* lf = std::memchr(window.data(), '\n', window.size())) {
            const uint64_t next =
                at + static_cast<uint64_t>(static_cast<const char*>(lf) - window.data()) + 1;
            return next;
        }
        if (window.size() < kLook) break;
    }
    return total_;
}

void LineIndex::append(LineIndex& other) {
    {
        std::lock_guard lock(mutex_);
        for (const size_t b : other.continued_) continued_.push_back(count_ + b);
    }
    // Chunks are sized by the file's size when each index began: other's may be larger.
    for (size_t k = 0; k < other.chunkCount_; ++k) {
        const size_t inChunk =
            std::min(other.count_ - (k << other.chunkBits_), other.chunkMask_ + 1);
        for (size_t j = 0; j < inChunk; ++j) push(other.chunks_[k][j]);
        BigAllocator<uint64_t>().deallocate(other.chunks_[k], other.chunkMask_ + 1);
    }
    other.chunkCount_ = 0;
    other.count_ = 0;
    // The window other read last and the line it was in: a file that grows is scanned on from
    // there, and a window keeps the bytes before it for a look back.
    buf_.swap(other.buf_);
    base_ = other.base_;
    pos_ = other.pos_;
    lineFrom_ = other.lineFrom_;
    pendingCr_ = other.pendingCr_;
}

void LineIndex::startWorker() {
    if (worker_.joinable() || progress().complete || cancelled()) return;
    worker_ = LeavableThread([this] {
        // Two halves on two threads, when the file is large: the second starts at a line
        // start, so both find exactly the starts one scan would.
        const uint64_t half = halfway();
        if (half < total_) {
            second_ = std::unique_ptr<LineIndex>(
                new LineIndex(source_, blockBytes_, readBytes_, SecondHalf{half, total_}));
            second_->parentCancel_ = &cancel_;
            second_->startWorker();
            end_ = half;
        }
        bool going = true;
        while (going) {
            going = scanWindow();
            publish(false);
        }
        bool halves = false;
        if (second_) {
            second_->wait();
            // A file that shrank before the half ends in the first half.
            halves = !cancelled() && pos_ == end_ && second_->progress().complete;
            if (halves) append(*second_);
            end_ = total_;
            second_.reset();
        }
        if (cancelled()) return;
        if (!halves) finish();  // the second half has finished its own end
        publish(true);
    });
}
