#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "io/leavable_thread.h"
#include "viewers/text_source.h"

// Where the row blocks of a text file begin. A block is a line (LF, CR LF and a lone CR all
// end one), or, inside a line longer than the block size, a piece of it: such a line gets a
// further start every blockBytes bytes, moved forward to a character boundary. The viewer lays
// out one block at a time, so a minified file with one line of many megabytes costs no more
// to show than a short line.
//
// One 8-byte start per block, kept in chunks that never move: a worker thread appends while
// the window reads the starts found so far without a lock. Only the count and the scanned
// length are published together, under a mutex, once per read window.
class LineIndex {
public:
    static constexpr size_t kBlockBytes = 16 * 1024;
    static constexpr size_t kReadBytes = 1 << 20;
    static constexpr size_t kFirstBytes = 256 << 10;  // many screens of ordinary lines

    // Files from this size on are indexed by two workers, each taking one half.
    static constexpr uint64_t kSplitFrom = uint64_t{64} << 20;

    explicit LineIndex(std::shared_ptr<const TextSource> source, size_t blockBytes = kBlockBytes,
                       size_t readBytes = kReadBytes, uint64_t splitFrom = kSplitFrom);
    // Cancel and exit: cancel() never waits, the worker stops after the read window in hand;
    // the destructor cancels and joins, waiting for at most that read. The program's exit
    // bounds even that wait (main.cpp).
    ~LineIndex();
    LineIndex(const LineIndex&) = delete;
    LineIndex& operator=(const LineIndex&) = delete;

    // Scans the first firstBytes here, so the first screen can be laid out at once.
    void scanFirst(uint64_t firstBytes);
    // Hands the rest to a worker thread (nothing when the scan is complete or running).
    void startWorker();
    // Scans the whole file on the calling thread.
    void buildAll();
    // Stops the worker soon; what was found stays readable.
    void cancel();
    // Blocks until the worker is done.
    void wait();

    struct Progress {
        size_t count = 0;      // blocks found
        uint64_t scanned = 0;  // bytes looked at; the end of the text once complete
        bool complete = false;
        uint64_t total = 0;  // the size the file had when opened
    };
    Progress progress() const;

    // Block i (below a published count): where it begins, and whether it continues the line
    // of the block before it rather than starting a line.
    uint64_t startOf(size_t i) const { return entry(i) & ~kContinued; }
    bool continues(size_t i) const { return (entry(i) & kContinued) != 0; }
    // The block among the first count that holds byte offset (the last one past its start).
    size_t blockAt(uint64_t offset, size_t count) const;

    size_t blockBytes() const { return blockBytes_; }

    // Line numbers, from 1: blocks that continue a line share its number. Exact below the
    // published count.
    uint64_t lineNumberOf(size_t block) const;
    // The first block of line number (clamped to the lines among the first count blocks).
    size_t blockOfLine(uint64_t line, size_t count) const;

    // Takes up bytes appended to the file since the scan completed, up to newTotal, on a
    // worker (startWorker) or here (buildAll). Nothing while a scan runs.
    bool extend(uint64_t newTotal);

private:
    static constexpr uint64_t kContinued = uint64_t{1} << 63;

    uint64_t entry(size_t i) const { return chunks_[i >> chunkBits_][i & chunkMask_]; }
    void push(uint64_t value) {
        if (room_ == 0) newChunk();
        *next_++ = value;
        --room_;
        ++count_;
    }
    void newChunk();
    // A start inside a line: also noted among the few such blocks, for line numbers.
    void pushContinued(uint64_t value);
    // Reads and scans one window; false at the end of the file or when cancelled.
    bool scanWindow();
    // The same for UTF-16, where a line end is a whole unit at an even offset.
    void scanUnits(const char* d, size_t got);
    void finish();
    // Continuation starts for the current line up to (not including) offset limit.
    void splitLongLine(uint64_t limit);
    unsigned char byteAt(uint64_t offset) const { return buf_[kTail + (offset - base_)]; }
    char16_t unitAtOffset(uint64_t offset) const {
        return unitAt(buf_.data() + kTail + (offset - base_), encoding_);
    }
    void publish(bool complete);
    // The second half's index: it starts at a line start and pushes nothing there, and it
    // ends where the first half's file ends now, which is past the size at the open once the
    // file has grown.
    struct SecondHalf {
        uint64_t from;
        uint64_t to;
    };
    LineIndex(std::shared_ptr<const TextSource> source, size_t blockBytes, size_t readBytes,
              SecondHalf half);
    // The first line start at or after the middle of what is left, or the end of the file.
    uint64_t halfway() const;
    // Moves the starts of other after this index's own, freeing other's chunks as it goes,
    // and takes over where other's scan stopped, so a later extend() goes on from there.
    void append(LineIndex& other);
    // Whether the text read so far ends in a CR: the first half of a CR LF, perhaps.
    bool endsInCr() const;

    std::shared_ptr<const TextSource> source_;
    const TextEncoding encoding_;
    const size_t unit_;  // bytes of a code unit: block starts fall on multiples of it
    const size_t blockBytes_;
    const size_t readBytes_;
    const uint64_t splitFrom_;
    uint64_t total_;

    // Chunks of two megabytes or more, mapped on their own with huge pages: a log of millions
    // of lines would otherwise spend much of its indexing time in page faults.
    unsigned chunkBits_ = 18;
    size_t chunkMask_ = 0;
    size_t chunkCount_ = 0;
    static constexpr size_t kMaxChunks = 65536 + 1;
    std::unique_ptr<uint64_t*[]> chunks_;  // room for kMaxChunks: a growing file never moves it
    // The blocks that continue a line, in order; rare, so read under the mutex.
    std::vector<size_t> continued_;
    uint64_t* next_ = nullptr;  // where the next start goes
    size_t room_ = 0;           // starts that still fit in the current chunk

    // Worker state.
    static constexpr size_t kTail = 8;  // bytes of the previous window kept before the next
    std::vector<char> buf_;
    uint64_t base_ = 0;        // file offset of buf_[kTail]
    uint64_t pos_ = 0;         // next offset to read
    uint64_t end_ = 0;         // where this index stops reading: the file's end or the half
    uint64_t firstBytes_ = 0;  // the first windows stop here
    uint64_t lineFrom_ = 0;    // start of the last block pushed
    bool pendingCr_ = false;   // the window ended on a CR whose follower is not read yet
    size_t count_ = 0;

    mutable std::mutex mutex_;
    Progress published_;
    std::atomic<bool> cancel_{false};
    const std::atomic<bool>* parentCancel_ = nullptr;  // the first half's, in the second half
    bool cancelled() const { return cancel_ || (parentCancel_ && *parentCancel_); }
    LeavableThread worker_;              // always joined: its work touches this object
    std::unique_ptr<LineIndex> second_;  // the other half, while it is being scanned
};

// The sizes an index works with: what the viewer uses, or small ones in tests, so that a few
// kilobytes cross every edge a log of gigabytes does.
struct LineIndexSizes {
    size_t blockBytes = LineIndex::kBlockBytes;
    size_t readBytes = LineIndex::kReadBytes;
    uint64_t splitFrom = LineIndex::kSplitFrom;
};
