#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/big_alloc.h"

// Lines made in bulk (an import), end to end in one buffer, each followed by LF as links.txt
// holds them. A list takes the buffer over whole (LinkList::appendBatch) instead of a copy and
// an allocation per line: for a hundred thousand lines those cost more than making them.
//
// A line is written at the end of the buffer in place (text(), then keep() or discard()), so a
// line found to be a duplicate once made costs no copy either.
class LineBatch {
public:
    size_t size() const { return start_.size(); }
    bool empty() const { return start_.empty(); }
    std::string_view line(size_t i) const {
        const size_t from = start_[i];
        const size_t to = i + 1 < start_.size() ? start_[i + 1] : kept_;
        return std::string_view(text_.data() + from, to - from - 1);
    }
    std::vector<std::string> copyLines() const;

    // Room for this many bytes of lines, LFs included, before the buffer grows.
    void reserve(size_t bytes) { text_.reserve(bytes); }
    void append(std::string_view line) {
        text_.append(line);
        keep();
    }
    // The line being written: the bytes after the last kept line.
    BigString& text() { return text_; }
    size_t pendingFrom() const { return kept_; }
    // The bytes written since the last kept line become a line.
    void keep() {
        text_ += '\n';
        start_.push_back(kept_);
        kept_ = text_.size();
    }
    void discard() { text_.resize(kept_); }
    // Keeps the lines whose flag in drop is false, in order, moving their bytes together.
    void dropLines(const std::vector<bool>& drop);
    void clear() {
        text_.clear();
        start_.clear();
        kept_ = 0;
    }

    // For the list that takes the lines over: the bytes, and where each line starts. The
    // batch is empty afterwards.
    struct Taken {
        BigString text;
        BigVector<uint64_t> starts;
    };
    Taken take();
    const BigVector<uint64_t>& starts() const { return start_; }
    // Every kept line followed by LF.
    std::string_view bytes() const { return std::string_view(text_.data(), kept_); }

private:
    BigString text_;
    BigVector<uint64_t> start_;
    size_t kept_ = 0;  // the end of the last kept line
};
