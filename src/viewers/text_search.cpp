/*
 * Searches a text file for plain text or a regular expression, counting matches and recording the
 * lines that hold them. A vectorised byte search either settles plain text by itself or picks out
 * the lines worth giving to the slower expression engine. A worker thread reads the file in
 * windows cut at line ends where it can, stores line starts in ascending order and publishes its
 * progress under a mutex. Stepping to the next or previous match starts from those stored lines,
 * then reads the line again and matches it as the view shows it, which yields exact byte ranges.
 */
#include "viewers/text_search.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "base/message.h"
#include "viewers/text_decode.h"

namespace {

// The character at byte i of bytes: a byte, or a UTF-16 unit.
char16_t unitAt2(const std::string& bytes, size_t i, TextEncoding e) {
    // In UTF-16 two bytes must be left at i.
    return unitBytes(e) == 2 ? unitAt(bytes.data() + i, e) : static_cast<unsigned char>(bytes[i]);
}

// The offset of the first LF (a whole unit in UTF-16), or npos.
size_t firstLf(const std::string& bytes, TextEncoding e) {
    if (unitBytes(e) == 1) return bytes.find('\n');
    // Whole units are compared, since a byte 0x0A can also be half of another character, as in
    // U+010A.
    for (size_t i = 0; i + 2 <= bytes.size(); i += 2)
        if (unitAt(bytes.data() + i, e) == '\n') return i;
    return std::string::npos;
}

bool isLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
unsigned char lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

}  // namespace

// The needle is folded once here, so that comparing folds just the text. A mask is set only for an
// end byte that is a letter: OR-ing 0x20 into '_' (0x5F) would give 0x7F, and the text's own '_'
// would be missed.
ByteFinder::ByteFinder(std::string needle, bool fold) : needle_(std::move(needle)), fold_(fold) {
    if (fold_)
        for (char& c : needle_) c = static_cast<char>(lower(static_cast<unsigned char>(c)));
    if (!needle_.empty()) {
        firstMask_ = fold_ && isLower(static_cast<unsigned char>(needle_.front())) ? 0x20 : 0;
        lastMask_ = fold_ && isLower(static_cast<unsigned char>(needle_.back())) ? 0x20 : 0;
    }
}

// Reads as many bytes at d as the needle has; find() offers only positions where that many are
// left.
bool ByteFinder::equalAt(const char* d) const {
    if (!fold_) return std::memcmp(d, needle_.data(), needle_.size()) == 0;
    for (size_t k = 0; k < needle_.size(); ++k)
        if (lower(static_cast<unsigned char>(d[k])) != static_cast<unsigned char>(needle_[k]))
            return false;
    return true;
}

namespace {

// Candidates are where the first and the last byte of the needle both fit; OR-ing 0x20 into
// a byte makes an ASCII capital its small letter and changes no other byte into a letter.
constexpr size_t kNone = SIZE_MAX;

// Both return the match, or kNone with i left where the bytes too few for a vector begin.
template <class Equal>
__attribute__((target("avx2"))) size_t findAvx2(const char* d, size_t n, size_t& i, size_t m,
                                                unsigned char f, unsigned char l, unsigned char fm,
                                                unsigned char lm, Equal&& equal) {
    const __m256i vf = _mm256_set1_epi8(static_cast<char>(f));
    const __m256i vl = _mm256_set1_epi8(static_cast<char>(l));
    const __m256i mf = _mm256_set1_epi8(static_cast<char>(fm));
    const __m256i ml = _mm256_set1_epi8(static_cast<char>(lm));
    // The second load starts m - 1 bytes further on, so lane k pairs the first and last byte of a
    // match starting at i + k. The bound keeps that load inside the text: with m = 3 and n = 34
    // one round fits, and the starts from 32 on are left to the caller.
    for (; i + m - 1 + 32 <= n; i += 32) {
        const __m256i a =
            _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i)), mf);
        const __m256i b = _mm256_or_si256(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i + m - 1)), ml);
        uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(a, vf), _mm256_cmpeq_epi8(b, vl))));
        // The lowest set bit is the earliest candidate, so the first match in the text is the one
        // returned; the last step of the loop clears that bit.
        while (mask) {
            const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
            if (equal(d + at)) return at;
            mask &= mask - 1;
        }
    }
    return kNone;
}

// The same search with 16 lanes, for processors without AVX2; SSE2 belongs to the x86-64 baseline.
template <class Equal>
size_t findSse2(const char* d, size_t n, size_t& i, size_t m, unsigned char f, unsigned char l,
                unsigned char fm, unsigned char lm, Equal&& equal) {
    const __m128i vf = _mm_set1_epi8(static_cast<char>(f));
    const __m128i vl = _mm_set1_epi8(static_cast<char>(l));
    const __m128i mf = _mm_set1_epi8(static_cast<char>(fm));
    const __m128i ml = _mm_set1_epi8(static_cast<char>(lm));
    for (; i + m - 1 + 16 <= n; i += 16) {
        const __m128i a =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i)), mf);
        const __m128i b =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + m - 1)), ml);
        uint32_t mask = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, vf), _mm_cmpeq_epi8(b, vl))));
        while (mask) {
            const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
            if (equal(d + at)) return at;
            mask &= mask - 1;
        }
    }
    return kNone;
}

}  // namespace

// Returns the first match at or after from, or n when there is none. A real match starts at n - m
// at the latest, so n cannot be mistaken for one. An empty needle finds nothing, which also keeps
// m - 1 from wrapping in the vector loops.
size_t ByteFinder::find(const char* d, size_t n, size_t from) const {
    const size_t m = needle_.size();
    if (m == 0 || from >= n || n - from < m) return n;
    static const bool avx2 = __builtin_cpu_supports("avx2");
    const auto f = static_cast<unsigned char>(needle_.front());
    const auto l = static_cast<unsigned char>(needle_.back());
    auto equal = [&](const char* at) { return equalAt(at); };
    size_t i = from;
    const size_t found = avx2 ? findAvx2(d, n, i, m, f, l, firstMask_, lastMask_, equal)
                              : findSse2(d, n, i, m, f, l, firstMask_, lastMask_, equal);
    if (found != kNone) return found;
    // The vector loop has moved i past the starts it ruled out; the few remaining ones are tried
    // singly.
    for (; i + m <= n; ++i)
        if (equalAt(d + i)) return i;
    return n;
}

// Leaves the matcher in one of four states: an error, a byte finder alone, an expression with a
// finder that picks its lines, or an expression alone. scanLines() chooses its path by which of
// these are set.
TextMatcher::TextMatcher(const SearchQuery& query) : query_(query) {
    if (query.text.empty()) {
        error_ = QString::fromStdString(msg("nothing-to-search", "Nothing to search for"));
        return;
    }
    const QString pattern =
        QString::fromUtf8(query.text.data(), static_cast<qsizetype>(query.text.size()));
    // countInText() runs the expression over many lines at once, so ^ and $ have to match at inner
    // line ends too.
    QRegularExpression::PatternOptions options = QRegularExpression::MultilineOption;
    if (query.ignoreCase) options |= QRegularExpression::CaseInsensitiveOption;
    if (query.mode == SearchQuery::Mode::Text) {
        const bool ascii = std::all_of(query.text.begin(), query.text.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        // Without folding, text beyond ASCII can be compared as plain UTF-8 bytes; the byte search
        // folds ASCII letters only.
        if (!query.ignoreCase || ascii) {
            prefilter_ = query.text;
            finder_.emplace(query.text, query.ignoreCase);
            return;
        }
        // Letters beyond ASCII fold by Unicode's rules, which the expression engine knows.
        useRegex_ = true;
        regex_ = QRegularExpression(QRegularExpression::escape(pattern), options);
    } else {
        useRegex_ = true;
        regex_ = QRegularExpression(pattern, options);
        if (!regex_.isValid()) {
            error_ = QString::fromStdString(
                msg("invalid-regex", "Invalid regular expression: {reason} at character {offset}",
                    {{"reason", regex_.errorString().toStdString()},
                     {"offset", std::to_string(regex_.patternErrorOffset() + 1)}}));
            return;
        }
    }
    regex_.optimize();
    // Plain text is escaped here just as it was for the expression, so its punctuation is read as
    // literal characters and not as operators.
    std::vector<std::string> literals = requiredLiterals(
        query.mode == SearchQuery::Mode::Text ? QRegularExpression::escape(pattern) : pattern,
        query.ignoreCase);
    if (literals.empty()) return;
    // The longest literal drives the search, as it tends to stop at the fewest lines. Up to three
    // more, of at least 3 bytes, are checked by countInLine() before it converts a line.
    prefilter_ = literals.front();
    finder_.emplace(literals.front(), query.ignoreCase);
    for (size_t k = 1; k < literals.size() && k < 4; ++k)
        if (literals[k].size() >= 3) others_.emplace_back(literals[k], query.ignoreCase);
}

// Walks the pattern and gathers runs of plain characters, returned as UTF-8 with the longest
// first. Leaving a literal out costs only speed, but a run that a match can do without would lose
// matches, so doubtful parts end the run. From "err(or)?: \d+x" come "err", ": " and "x".
std::vector<std::string> TextMatcher::requiredLiterals(const QString& p, bool ignoreCase) {
    // "(?" can change options or open a lookaround, and \Q turns operators into plain text; the
    // walk below follows neither, so it offers no literal.
    if (p.contains(QLatin1String("(?")) || p.contains(QLatin1String("\\Q"))) return {};
    const qsizetype n = p.size();
    auto skipClass = [&](qsizetype i) {  // i at '[': returns the index after its ']'
        qsizetype j = i + 1;
        if (j < n && p[j] == '^') ++j;
        // A ']' that comes first in a class is a member of it and does not close it, as in "[]a]".
        if (j < n && p[j] == ']') ++j;
        while (j < n && p[j] != ']') j += p[j] == '\\' ? 2 : 1;
        return j + 1;
    };
    // An alternation at the top level means no literal is required.
    for (qsizetype i = 0, depth = 0; i < n;) {
        const QChar c = p[i];
        if (c == '\\') {
            i += 2;
        } else if (c == '[') {
            i = skipClass(i);
        } else {
            if (c == '(') ++depth;
            if (c == ')') --depth;
            // A '|' inside a group does no harm, because the second walk skips groups whole.
            if (c == '|' && depth == 0) return {};
            ++i;
        }
    }
    std::vector<std::string> runs;
    QString run;
    auto endRun = [&] {
        if (!run.isEmpty()) runs.push_back(run.toStdString());
        run.clear();
    };
    auto dropLast = [&] {
        // A character beyond U+FFFF takes two units, and an operator after it applies to both.
        if (!run.isEmpty()) run.chop(run.size() >= 2 && run.back().isLowSurrogate() ? 2 : 1);
    };
    auto add = [&](QChar c) {
        if (ignoreCase && c.unicode() >= 0x80)
            endRun();  // only ASCII letters fold in the byte search
        else
            run += c;
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = p[i];
        if (c == '\\') {
            const QChar e = i + 1 < n ? p[i + 1] : QChar();
            if (e.unicode() < 0x80 && !e.isLetterOrNumber() && !e.isNull()) {
                add(e);
            } else {
                endRun();  // a class, an anchor, a back reference or a code
                // A braced part after the escape, as in \x{263A} or \d{3}, is skipped with it.
                // Stepping back one lets the shared i += 2 land just after the '}'.
                if (i + 2 < n && p[i + 2] == '{') {
                    while (i < n && p[i] != '}') ++i;
                    i -= 1;
                }
            }
            i += 2;
        } else if (c == '[') {
            endRun();
            i = skipClass(i);
        } else if (c == '(') {
            // A group may be optional or hold alternatives, so nothing inside it is collected.
            // Escapes and classes are jumped over so that a ')' in them does not close the group.
            endRun();
            int depth = 0;
            while (i < n) {
                if (p[i] == '\\') {
                    i += 2;
                    continue;
                }
                if (p[i] == '[') {
                    i = skipClass(i);
                    continue;
                }
                if (p[i] == '(') ++depth;
                if (p[i] == ')' && --depth == 0) break;
                ++i;
            }
            ++i;
        } else if (c == '*' || c == '?') {
            dropLast();  // the character before is optional
            endRun();
            ++i;
        } else if (c == '+') {
            // The repeated character is needed at least once and stays in the run, but what
            // follows need not be next to its first occurrence: "ab+c" gives "ab" and "c".
            endRun();
            ++i;
        } else if (c == '{') {
            // A '{' is a count only when digits and then '}' or ',' follow; otherwise it is an
            // ordinary character.
            qsizetype j = i + 1;
            while (j < n && p[j].isDigit()) ++j;
            const bool counted = j > i + 1 && j < n && (p[j] == '}' || p[j] == ',');
            if (!counted) {
                add(c);
                ++i;
                continue;
            }
            // With a minimum of 0 the character may be absent: "ab{0,3}c" gives "a" and "c", while
            // "ab{2}c" gives "ab" and "c". A number too large for an int also reads as 0, which
            // merely shortens the run.
            if (p.mid(i + 1, j - i - 1).toInt() == 0) dropLast();
            endRun();
            while (j < n && p[j] != '}') ++j;
            i = j + 1;
        } else if (c == '.' || c == '^' || c == '$' || c == ')' || c == '|') {
            endRun();
            ++i;
        } else {
            add(c);
            ++i;
        }
    }
    endRun();
    // Sizes are in UTF-8 bytes; runs of equal size keep the order of the pattern.
    std::stable_sort(runs.begin(), runs.end(), [](const std::string& a, const std::string& b) {
        return a.size() > b.size();
    });
    return runs;
}

namespace {

// UTF-8 bytes of the UTF-16 units text[from, to).
size_t utf8Bytes(const QString& text, qsizetype from, qsizetype to) {
    // A surrogate pair is counted entirely on its high half, so the low half adds 0: one emoji is
    // two units and 4 bytes.
    size_t n = 0;
    for (qsizetype i = from; i < to; ++i) {
        const char16_t u = text[i].unicode();
        n += u < 0x80                    ? 1
             : u < 0x800                 ? 2
             : QChar::isHighSurrogate(u) ? 4
             : QChar::isLowSurrogate(u)  ? 0
                                         : 3;
    }
    return n;
}

}  // namespace

// Counts the matches in one line that start before byte limit. A line lacking one of the other
// literals is dismissed before the costly conversion to UTF-16.
uint64_t TextMatcher::countInLine(const char* d, size_t n, size_t limit) const {
    for (const ByteFinder& f : others_)
        if (f.find(d, n, 0) == n) return 0;
    const QString line = QString::fromUtf8(d, static_cast<qsizetype>(n));
    uint64_t count = 0;
    qsizetype textAt = 0;
    size_t byteAt = 0;
    QRegularExpressionMatchIterator it = regex_.globalMatch(line);
    while (it.hasNext()) {
        const qsizetype at = it.next().capturedStart();
        // Byte positions are worked out only when limit falls inside the line, adding up from the
        // previous match so that the line is walked once.
        if (limit < n) {  // a piece of a long line: matches past limit are the next piece's
            byteAt += utf8Bytes(line, textAt, at);
            textAt = at;
            if (byteAt >= limit) break;
        }
        ++count;
    }
    return count;
}

// The path for expressions that offered no literal to look for. It runs the expression over the
// whole window and moves a text cursor and a byte cursor forward together to learn which line each
// match is in.
uint64_t TextMatcher::countInText(const char* d, size_t n, size_t limit,
                                  std::vector<uint32_t>& lines) const {
    // One text for the whole window; LF stays LF in it, so counting line ends in both keeps
    // the text position and the byte offset of each line start in step.
    const QString text = QString::fromUtf8(d, static_cast<qsizetype>(n));
    uint64_t count = 0;
    qsizetype textLine = 0, textAt = 0;
    size_t byteLine = 0, byteAt = 0;
    bool first = true;  // still on the line that began before d
    // No line can start at this value, so even a line at offset 0 counts as not yet recorded.
    size_t recorded = SIZE_MAX;
    auto record = [&] {
        if (byteLine == recorded) return;
        lines.push_back(first ? kEarlierLine : static_cast<uint32_t>(byteLine));
        recorded = byteLine;
    };
    qsizetype from = 0;
    for (bool again = true; again;) {
        again = false;
        QRegularExpressionMatchIterator it = regex_.globalMatch(text, from);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const qsizetype at = m.capturedStart();
            // Moves both cursors to the line holding the match. An LF at the match's own position
            // still ends the current line, hence lf >= at.
            for (;;) {
                const qsizetype lf = text.indexOf(QLatin1Char('\n'), textLine);
                if (lf < 0 || lf >= at) break;
                textLine = textAt = lf + 1;
                byteLine = byteAt = static_cast<size_t>(static_cast<const char*>(std::memchr(
                                                            d + byteLine, '\n', n - byteLine)) -
                                                        d) +
                                    1;
                first = false;
            }
            // The match's own byte offset, counted on from the last one in its line.
            byteAt += utf8Bytes(text, textAt, at);
            textAt = at;
            // Matches arrive in ascending order, so the first one at or past limit ends the count;
            // the rest belong to the next window.
            if (byteAt >= limit) return count;
            const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), at);
            if (lineEnd >= 0 && m.capturedEnd() > lineEnd) {
                // Across a line end: the view reads one line at a time, so this line counts
                // what the expression finds in it alone, and the scan goes on after it.
                QString line = text.mid(textLine, lineEnd - textLine);
                if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
                // Starts at the match and not at the line's start, because earlier matches in this
                // line are already counted. With a\s* on "xa" LF "b" the match takes in the LF,
                // but "xa" alone still holds one match.
                QRegularExpressionMatchIterator own = regex_.globalMatch(line, at - textLine);
                uint64_t c = 0;
                for (; own.hasNext(); own.next()) ++c;
                if (c > 0) {
                    count += c;
                    record();
                }
                // What the match took from the next line is searched again from that line's start.
                from = lineEnd + 1;
                again = true;
                break;
            }
            ++count;
            record();
        }
    }
    return count;
}

// Counts the matches in d that start before limit and appends to lines the offset of each line
// holding one, or kEarlierLine when the line began before d. Bytes past limit may still complete a
// match that starts before it.
uint64_t TextMatcher::scanLines(const char* d, size_t n, size_t limit,
                                std::vector<uint32_t>& lines) const {
    if (!valid()) return 0;
    if (!finder_) return countInText(d, n, limit, lines);
    uint64_t count = 0;
    size_t lineFrom = 0;  // no LF in [lineFrom, pos): the line of pos begins at or before it
    bool first = true;
    size_t recorded = SIZE_MAX;
    size_t pos = 0;
    const size_t m = finder_->size();
    for (;;) {
        const size_t i = finder_->find(d, n, pos);
        if (i >= n || i >= limit) break;
        // The last LF before the hit marks the start of its line. Looking back no further than
        // lineFrom avoids rescanning the same bytes for each hit.
        if (const void* lf = memrchr(d + lineFrom, '\n', i - lineFrom)) {
            lineFrom = static_cast<size_t>(static_cast<const char*>(lf) - d) + 1;
            first = false;
        }
        if (!useRegex_) {
            ++count;
            if (lineFrom != recorded) {
                lines.push_back(first ? kEarlierLine : static_cast<uint32_t>(lineFrom));
                recorded = lineFrom;
            }
            // Matches do not overlap: "aa" is counted twice in "aaaa".
            pos = i + m;
            continue;
        }
        // The literal is there: the expression decides, once for the whole line.
        const void* lf = std::memchr(d + i, '\n', n - i);
        const size_t lineEnd = lf ? static_cast<size_t>(static_cast<const char*>(lf) - d) : n;
        const uint64_t c =
            countInLine(d + lineFrom, lineEnd - lineFrom, limit > lineFrom ? limit - lineFrom : 0);
        if (c > 0) {
            count += c;
            lines.push_back(first ? kEarlierLine : static_cast<uint32_t>(lineFrom));
        }
        if (!lf) break;
        // The whole line has been counted, so further hits of the literal in it are skipped.
        pos = lineFrom = lineEnd + 1;
        first = false;
    }
    return count;
}

// Finds the byte ranges of the matches in one line for display. It searches the text as shown,
// where control bytes are pictures, and byteOf turns text positions back into offsets within
// bytes.
std::vector<TextMatcher::Range> TextMatcher::matches(std::string_view bytes, TextEncoding e) const {
    std::vector<Range> out;
    if (!valid()) return out;
    const ShownText shown = showBytes(bytes, e);
    auto put = [&](qsizetype from, qsizetype len) {
        out.emplace_back(shown.byteOf[static_cast<size_t>(from)],
                         shown.byteOf[static_cast<size_t>(from + len)]);
    };
    if (!useRegex_) {
        const QString needle =
            QString::fromUtf8(query_.text.data(), static_cast<qsizetype>(query_.text.size()));
        const Qt::CaseSensitivity cs = query_.ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // Stepping by the needle's length keeps matches apart, as scanLines() does. The step
        // cannot be 0, since the constructor turns an empty query into an error.
        for (qsizetype at = shown.text.indexOf(needle, 0, cs); at >= 0;
             at = shown.text.indexOf(needle, at + needle.size(), cs))
            put(at, needle.size());
        return out;
    }
    QRegularExpressionMatchIterator it = regex_.globalMatch(shown.text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        put(m.capturedStart(), m.capturedLength());
    }
    return out;
}

// The source must not be null, as its size is the default total. A read size of 0 is raised to 1,
// because run() would otherwise read nothing and never advance.
TextSearch::TextSearch(std::shared_ptr<const TextSource> source,
                       std::shared_ptr<const TextMatcher> matcher, std::optional<uint64_t> total,
                       size_t readBytes)
    : source_(std::move(source)),
      matcher_(std::move(matcher)),
      readBytes_(std::max<size_t>(readBytes, 1)),
      total_(total.value_or(source_->size())) {
    // At most one line per byte.
    chunks_ = std::make_unique<std::unique_ptr<uint64_t[]>[]>(kMaxChunks);
    published_.total = total_;
}

TextSearch::~TextSearch() {
    // The worker uses this object's members, so it has to have left before they are destroyed.
    cancel();
    wait();
}

// Raises a flag that the worker looks at between windows; wait() is needed to know that it has
// stopped.
void TextSearch::cancel() { cancel_ = true; }

void TextSearch::wait() {
    if (worker_.joinable()) worker_.join();
}

void TextSearch::start() {
    if (worker_.joinable()) return;
    worker_ = LeavableThread([this] { run(); });
}

// Lets the search take in bytes added to the file. The new total and the published end are handled
// under the same lock as in finishAt(), so either the running worker notices the larger total or
// this call sees the end and starts another worker.
bool TextSearch::extend(uint64_t newTotal) {
    {
        std::lock_guard lock(mutex_);
        if (newTotal <= total_ || cancel_ || !matcher_->valid()) return false;
        total_ = newTotal;
        published_.total = newTotal;
        if (!published_.complete) return true;  // the scan under way reads on
        published_.complete = false;
    }
    // The worker has published its end and leaves at once; a new one reads on.
    wait();
    // start() does nothing while the old thread is still joinable, so the wait has to come first.
    start();
    return true;
}

// Ends the scan unless extend() raised the total after the caller read it; then it returns false
// and the caller's loop goes on. end is kept as the place where a later worker resumes.
bool TextSearch::finishAt(uint64_t total, uint64_t end) {
    std::lock_guard lock(mutex_);
    if (total_ > total) return false;
    resumeFrom_ = end;
    scanned_ = total;
    published_.lines = count_;
    published_.matches = matches_;
    published_.scanned = scanned_;
    published_.complete = true;
    published_.cancelled = cancel_;
    return true;
}

TextSearch::Progress TextSearch::progress() const {
    // A copy made under the lock, so its fields belong to the same moment.
    std::lock_guard lock(mutex_);
    return published_;
}

void TextSearch::push(uint64_t lineStart) {
    if (lineStart == lastLine_) return;  // a long line's pieces
    lastLine_ = lineStart;
    // A chunk is allocated when the count reaches a multiple of its size. Filled chunks do not
    // move, so entries already published stay readable while the worker adds more.
    if ((count_ & kChunkMask) == 0)
        chunks_[count_ >> kChunkBits] = std::make_unique_for_overwrite<uint64_t[]>(kChunkMask + 1);
    chunks_[count_ >> kChunkBits][count_ & kChunkMask] = lineStart;
    ++count_;
}

void TextSearch::publish(bool complete) {
    std::lock_guard lock(mutex_);
    // The count is published after its entries are written, so a reader that takes it from
    // progress() finds them in place.
    published_.lines = count_;
    published_.matches = matches_;
    published_.scanned = scanned_;
    published_.complete = complete;
    published_.cancelled = cancel_;
}

// Binary search over the first count lines, relying on their ascending order; returns count when
// none qualifies. With starts 0, 40 and 90, offset 40 gives 1 and offset 41 gives 2.
size_t TextSearch::lineAtOrAfter(uint64_t offset, size_t count) const {
    size_t lo = 0, hi = count;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (lineStart(mid) < offset)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void TextSearch::run() {
    if (!matcher_->valid()) {
        // Nothing can be found, but the search still has to be reported as complete.
        publish(true);
        return;
    }
    if (source_->encoding() != TextEncoding::Utf8) {
        runEncoded();
        return;
    }
    // The window holds the unfinished last line of the read before, then the new bytes: the
    // search looks only at whole lines, so a match never straddles two reads.
    std::vector<char> buf(readBytes_ + 4096);
    std::vector<uint32_t> lines;
    size_t carry = 0;
    uint64_t base = resumeFrom_;  // file offset of buf[0]
    while (!cancel_) {
        const uint64_t pos = base + carry;
        const uint64_t total = total_;  // extend() may raise it meanwhile
        // The inner min keeps the subtraction from wrapping when pos is already past total.
        const size_t want =
            static_cast<size_t>(std::min<uint64_t>(readBytes_, total - std::min(total, pos)));
        if (buf.size() < carry + want) buf.resize(carry + want);
        const size_t got = want ? source_->read(pos, want, buf.data() + carry) : 0;
        const size_t len = carry + got;
        // A short read counts as the end of the file, even when total promised more.
        const bool last = got < want || pos + got >= total;
        // cut is how much of the window this round finishes, limit where a match may start at the
        // latest. At the end of the file both cover everything, including a last line without LF.
        size_t cut = len;
        size_t limit = len;
        if (!last) {
            if (const void* lf = memrchr(buf.data(), '\n', len)) {
                cut = limit = static_cast<size_t>(static_cast<const char*>(lf) - buf.data()) + 1;
            } else if (len < kMaxLine) {
                carry = len;  // a long line: read on until it ends
                continue;
            } else {
                // A line of many megabytes: searched in pieces; matches starting in the last
                // kOverlap bytes wait for the next piece, which holds their context.
                cut = limit = len - kOverlap;
            }
        }
        lines.clear();
        matches_ += matcher_->scanLines(buf.data(), len, limit, lines);
        // lineFrom_ still holds the start of the line that was open when this window began, so it
        // must be updated after this loop.
        for (const uint32_t l : lines) push(l == TextMatcher::kEarlierLine ? lineFrom_ : base + l);
        if (const void* lf = memrchr(buf.data(), '\n', cut))
            lineFrom_ = base + static_cast<uint64_t>(static_cast<const char*>(lf) - buf.data()) + 1;
        scanned_ = base + cut;
        // The unfinished tail moves to the front, where the next read is appended to it.
        std::memmove(buf.data(), buf.data() + cut, len - cut);
        carry = len - cut;
        base += cut;
        // When this returns false the file has grown, and the loop reads on from the new base.
        if (last && finishAt(total, base)) return;
        publish(false);
    }
    // Reached through cancellation: the counts so far are published without being marked complete.
    publish(false);
}

// The same loop as run() for the other encodings. Each window is converted to UTF-8 for the
// matcher, and its results are led back through sourceOf to offsets in the file.
void TextSearch::runEncoded() {
    const TextEncoding e = source_->encoding();
    const size_t unit = unitBytes(e);
    // Rounded down to whole units but never below one: in UTF-16, 1001 becomes 1000 and 1 becomes
    // 2.
    const size_t read = std::max(readBytes_ & ~(unit - 1), unit);
    std::vector<char> buf(read + 4096);
    std::string text;
    std::vector<uint32_t> sourceOf, lines;
    size_t carry = 0;
    uint64_t base = std::max(resumeFrom_, source_->textStart());  // file offset of buf[0]
    // On the first run the first line starts after the byte-order mark; a resumed run keeps the
    // line it was in.
    if (resumeFrom_ == 0) lineFrom_ = base;
    while (!cancel_) {
        const uint64_t pos = base + carry;
        const uint64_t total = total_;  // extend() may raise it meanwhile
        const size_t want =
            static_cast<size_t>(std::min<uint64_t>(read, total - std::min(total, pos)));
        if (buf.size() < carry + want) buf.resize(carry + want);
        const size_t got = want ? source_->read(pos, want, buf.data() + carry) : 0;
        const size_t len = carry + got;
        const bool last = got < want || pos + got >= total;
        size_t cut = len;
        if (!last) {
            const size_t lf = afterLastLf(std::string_view(buf.data(), len), e);
            if (lf != std::string_view::npos) {
                cut = lf;
            } else if (len < kMaxLine) {
                carry = len;
                continue;
            } else {
                cut = (len - kOverlap) & ~(unit - 1);
            }
        }
        toUtf8(std::string_view(buf.data(), len), e, text, sourceOf);
        // Turns cut into a position in the UTF-8 text. For UTF-16 "a", "é", LF the table is 0, 2,
        // 2, 4, 6, so a cut at 6 gives 4.
        const size_t limit = static_cast<size_t>(
            std::lower_bound(sourceOf.begin(), sourceOf.end(), static_cast<uint32_t>(cut)) -
            sourceOf.begin());
        lines.clear();
        matches_ += matcher_->scanLines(text.data(), text.size(), limit, lines);
        for (const uint32_t l : lines)
            push(l == TextMatcher::kEarlierLine ? lineFrom_ : base + sourceOf[l]);
        // This offset is already past the LF, so nothing is added to it.
        const size_t lf = afterLastLf(std::string_view(buf.data(), cut), e);
        if (lf != std::string_view::npos) lineFrom_ = base + lf;
        scanned_ = base + cut;
        std::memmove(buf.data(), buf.data() + cut, len - cut);
        carry = len - cut;
        base += cut;
        if (last && finishAt(total, base)) return;
        publish(false);
    }
    publish(false);
}

// Returns the matches of one line that start in [from, to), as file offsets. The line is read in
// overlapping pieces, so that a very long one is not held in memory whole; lineStart must be a
// true line start, as reading stops at the first LF.
std::vector<MatchFound> matchesInLine(const TextSource& source, const TextMatcher& matcher,
                                      uint64_t lineStart, uint64_t from, uint64_t to,
                                      bool firstOnly) {
    // Context before and after what is asked for: an expression may look around its match.
    constexpr uint64_t kContext = 4096;
    constexpr size_t kPiece = 256 << 10;
    std::vector<MatchFound> out;
    const TextEncoding e = source.encoding();
    const uint64_t unit = unitBytes(e);
    lineStart = std::max(lineStart, source.textStart());
    // Pieces begin on a unit of the line.
    uint64_t p = std::max(lineStart, from > kContext ? from - kContext : 0);
    // Rounding is relative to lineStart, because a piece starting in the middle of a UTF-16 unit
    // would misread the units after it.
    p = lineStart + ((p - lineStart) & ~(unit - 1));
    uint64_t accepted = from;  // matches before this were taken from an earlier piece
    for (;;) {
        std::string bytes = source.read(p, kPiece);
        const bool short_ = bytes.size() < kPiece;
        const size_t lf = firstLf(bytes, e);
        const bool ended = lf != std::string::npos || short_;
        if (lf != std::string::npos) bytes.resize(lf);
        // erase, not resize: it only shortens, where GCC 12 reads resize's growth as an overflow.
        if (ended && bytes.size() >= unit && unitAt2(bytes, bytes.size() - unit, e) == '\r')
            bytes.erase(bytes.size() - unit);
        // Matches near the end of a piece are taken from the next one, which sees past them.
        const uint64_t acceptTo = ended ? to : std::min(to, p + bytes.size() - kContext);
        for (const auto& [a, b] : matcher.matches(bytes, e)) {
            const uint64_t s = p + a;
            // Overlapping pieces can show the same match twice; it is taken from the piece whose
            // range holds its start.
            if (s < accepted || s >= acceptTo) continue;
            out.push_back({s, p + b});
            if (firstOnly) return out;
        }
        if (ended || acceptTo >= to) break;
        // For a line starting at 0, the first piece ends at 262144 and gives matches up to 258048;
        // the next begins at 253952 and gives those from 258048 on, with 4096 bytes of context
        // before them.
        accepted = acceptTo;
        p = acceptTo - kContext;
    }
    return out;
}

// Forward gives the first match starting at or after offset, backward the last one starting before
// it. It looks at the lines published so far, so it can be called while the worker is still
// scanning.
std::optional<MatchFound> findMatch(const TextSource& source, const TextSearch& search,
                                    uint64_t offset, bool forward) {
    // The lines the worker found hold a match by its reading; a line where the view reads
    // none (an expression across a line end) is passed over, a bounded number of times.
    constexpr int kTries = 4096;
    const size_t count = search.progress().lines;
    const TextMatcher& m = search.matcher();
    if (forward) {
        // Finds the first line starting after offset, then steps back to the one before. With
        // starts 0, 40 and 90, offset 50 gives index 2 and then 1, the line at 40.
        size_t i = search.lineAtOrAfter(offset + 1, count);
        if (i > 0) --i;  // the line holding offset may have a match further on
        for (int t = 0; i < count && t < kTries; ++i, ++t) {
            const uint64_t l = search.lineStart(i);
            const auto found = matchesInLine(source, m, l, std::max(l, offset), UINT64_MAX, true);
            if (!found.empty()) return found.front();
        }
        return std::nullopt;
    }
    size_t i = search.lineAtOrAfter(offset, count);
    // i - 1 is the last line starting before offset. Its matches are all collected, since the
    // wanted one is the last.
    for (int t = 0; i > 0 && t < kTries; --i, ++t) {
        const uint64_t l = search.lineStart(i - 1);
        const auto found = matchesInLine(source, m, l, l, offset);
        if (!found.empty()) return found.back();
    }
    return std::nullopt;
}
