#pragma once

#include <QRegularExpression>
#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/leavable_thread.h"
#include "viewers/text_source.h"

// What the user searches a text file for.
struct SearchQuery {
    enum class Mode { Text, Regex };
    std::string text;  // UTF-8
    Mode mode = Mode::Text;
    bool ignoreCase = false;
    bool operator==(const SearchQuery&) const = default;
};

// Finds the start of a fixed byte string in a buffer: the first and the last byte of the
// needle compared 32 positions at a time (AVX2 where the processor has it), the rest checked
// only where both agree. With fold, ASCII letters match either case.
class ByteFinder {
public:
    ByteFinder(std::string needle, bool fold);
    // The offset of the first occurrence in d[from, n), or n when there is none.
    size_t find(const char* d, size_t n, size_t from) const;
    size_t size() const { return needle_.size(); }

private:
    bool equalAt(const char* d) const;
    std::string needle_;  // lower-cased where folded
    bool fold_;
    unsigned char firstMask_ = 0, lastMask_ = 0;  // 0x20 where that byte is a folded letter
};

// A compiled query: checks the pattern once, then finds matches in bytes. The worker scans
// with the byte finder (plain text, or a regular expression's literal prefilter) and runs the
// expression only on lines that hold the literal; the view marks matches line by line.
class TextMatcher {
public:
    explicit TextMatcher(const SearchQuery& query);

    bool valid() const { return error_.isEmpty(); }
    // Why the pattern cannot be used, for the user; empty when it can.
    const QString& error() const { return error_; }
    const SearchQuery& query() const { return query_; }
    // The literal every match contains, as the byte finder looks for it; empty when the
    // expression has none and every line goes through it.
    const std::string& prefilter() const { return prefilter_; }

    // Matches in a piece of text (no line ends expected), as byte ranges of it.
    using Range = std::pair<uint32_t, uint32_t>;
    std::vector<Range> matches(std::string_view bytes, TextEncoding e = TextEncoding::Utf8) const;
    // Counts the matches starting before limit in n bytes of lines (each ended by LF, the
    // last one may lack it) and appends the offset of each line holding one to lines; a
    // match before the first LF gives kEarlierLine, its line began before d.
    static constexpr uint32_t kEarlierLine = UINT32_MAX;
    uint64_t scanLines(const char* d, size_t n, size_t limit, std::vector<uint32_t>& lines) const;

    // The literals every match of a regular expression contains, longest first: the runs of
    // plain characters outside groups, classes and optional parts; none when the expression
    // has an alternation at its top level or sets options inside.
    static std::vector<std::string> requiredLiterals(const QString& pattern, bool ignoreCase);

private:
    uint64_t countInLine(const char* d, size_t n, size_t limit) const;
    uint64_t countInText(const char* d, size_t n, size_t limit, std::vector<uint32_t>& lines) const;

    SearchQuery query_;
    QString error_;
    std::string prefilter_;
    std::optional<ByteFinder> finder_;
    std::vector<ByteFinder> others_;  // further literals a line must hold
    // Plain text the byte finder cannot fold (letters beyond ASCII) goes through an
    // expression too.
    bool useRegex_ = false;
    QRegularExpression regex_;
};

// A search of a whole file on a worker, in windows, from its start to the size it had when
// the search began. The starts of the lines that match are kept in chunks that never move
// (8 bytes a line): the window reads those found so far without a lock, as with the index.
class TextSearch {
public:
    static constexpr size_t kReadBytes = 1 << 20;
    // A line longer than this is searched in pieces that overlap by kOverlap bytes.
    static constexpr size_t kMaxLine = 4 << 20;
    static constexpr size_t kOverlap = 64 << 10;

    // Searches the first total bytes (the source's size when none is given).
    TextSearch(std::shared_ptr<const TextSource> source, std::shared_ptr<const TextMatcher> matcher,
               std::optional<uint64_t> total = std::nullopt, size_t readBytes = kReadBytes);
    ~TextSearch();  // stops and joins the worker
    TextSearch(const TextSearch&) = delete;
    TextSearch& operator=(const TextSearch&) = delete;

    void start();
    void run();  // the whole search on the calling thread
    // The file grew to newTotal (followed): a running search reads on to it, a finished one
    // goes on from where it ended, on its worker. False when there is nothing new.
    bool extend(uint64_t newTotal);
    void cancel();
    void wait();

    struct Progress {
        size_t lines = 0;      // matching lines found
        uint64_t matches = 0;  // matches in them
        uint64_t scanned = 0;  // every match starting before this is found
        uint64_t total = 0;
        bool complete = false;
        bool cancelled = false;
    };
    Progress progress() const;

    // Start of matching line i (below a published count).
    uint64_t lineStart(size_t i) const { return chunks_[i >> kChunkBits][i & kChunkMask]; }
    // The first of the first count lines starting at or after offset (count when none).
    size_t lineAtOrAfter(uint64_t offset, size_t count) const;
    const TextMatcher& matcher() const { return *matcher_; }
    const std::shared_ptr<const TextMatcher>& matcherPtr() const { return matcher_; }

private:
    static constexpr unsigned kChunkBits = 16;
    // Room for four thousand million lines: a followed file never moves the table.
    static constexpr size_t kMaxChunks = 65536 + 1;
    static constexpr size_t kChunkMask = (size_t{1} << kChunkBits) - 1;
    void push(uint64_t lineStart);
    // A file in another encoding: each window is turned into UTF-8 and searched as such, the
    // line starts found mapped back to the file's bytes.
    void runEncoded();
    void publish(bool complete);

    std::shared_ptr<const TextSource> source_;
    std::shared_ptr<const TextMatcher> matcher_;
    const size_t readBytes_;
    std::atomic<uint64_t> total_;
    uint64_t resumeFrom_ = 0;  // where the next run begins: the end of the last one
    // Whether the scan that read up to end may stop, the total it read to being total (false
    // when the file grew meanwhile); publishes the end under the mutex that extend() takes,
    // so no growth is missed.
    bool finishAt(uint64_t total, uint64_t end);

    std::unique_ptr<std::unique_ptr<uint64_t[]>[]> chunks_;  // sized for the worst case
    uint64_t lineFrom_ = 0;                                  // where the line being read began
    size_t count_ = 0;
    uint64_t matches_ = 0;
    uint64_t scanned_ = 0;
    uint64_t lastLine_ = UINT64_MAX;

    mutable std::mutex mutex_;
    Progress published_;
    std::atomic<bool> cancel_{false};
    LeavableThread worker_;  // always joined: its work touches this object
};

// A match's byte range in the file.
struct MatchFound {
    uint64_t from = 0, to = 0;
    bool operator==(const MatchFound&) const = default;
};

// The matches starting in [from, to) on the line that starts at lineStart, read from the
// file in pieces with context around them, so that one in a line of many megabytes or
// across a row break is found as in a short line. The line ends at its LF.
std::vector<MatchFound> matchesInLine(const TextSource& source, const TextMatcher& matcher,
                                      uint64_t lineStart, uint64_t from, uint64_t to,
                                      bool firstOnly = false);

// The first match starting at or after offset (forward) or the last one starting before it,
// among the lines the search has found so far; nothing when there is none yet.
std::optional<MatchFound> findMatch(const TextSource& source, const TextSearch& search,
                                    uint64_t offset, bool forward);
