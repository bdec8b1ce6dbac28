/*
 * Copies out, thins and hands over the batch's lines, first discarding any unfinished one where
 * the buffer itself changes.
 */
#include "links/line_batch.h"

#include <cstring>

std::vector<std::string> LineBatch::copyLines() const {
    std::vector<std::string> lines;
    lines.reserve(size());
    for (size_t i = 0; i < size(); ++i) lines.emplace_back(line(i));
    return lines;
}

void LineBatch::dropLines(const std::vector<bool>& drop) {
    discard();
    size_t to = 0;  // where the next kept line goes
    size_t kept = 0;
    for (size_t i = 0; i < start_.size(); ++i) {
        const size_t from = start_[i];
        const size_t end = i + 1 < start_.size() ? start_[i + 1] : text_.size();
        if (i < drop.size() && drop[i]) continue;
        // With "a", "bb", "c" starting at 0, 2, 5 and the second dropped, "c" moves from 5 to 2.
        if (to != from) std::memmove(text_.data() + to, text_.data() + from, end - from);
        start_[kept++] = to;
        to += end - from;
    }
    start_.resize(kept);
    text_.resize(to);
    kept_ = to;
}

LineBatch::Taken LineBatch::take() {
    discard();
    Taken t{std::move(text_), std::move(start_)};
    // Moved-from members hold unspecified values and kept_ still has its old one, so all are
    // reset.
    clear();
    return t;
}
