#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// How a needle with bytes past ASCII is looked for in the lines that keep no upper-cased copy,
// those whose ASCII is their own upper-cased, run for run: by a piece of it that the line
// itself must hold, in some case, wherever its upper-cased text holds the needle.
struct NeedlePlan {
    enum Kind {
        // No such line can hold the needle: one of its characters is no upper case of any.
        Nothing,
        // An ASCII run of the needle, upper-cased; the line holds it with letters in either
        // case. Every line that does is upper-cased and searched.
        Ascii,
        // Characters of the needle one after another: the line holds, for each, one of the
        // texts whose upper case holds it. The scan looks for the texts of the anchor.
        Chain,
        // Nothing of the needle to look for (only stray bytes): every line is checked.
        EveryLine,
    };
    Kind kind = EveryLine;
    std::string ascii;
    std::vector<std::vector<std::string>> chain;
    // The chain's characters from anchor to before anchorEnd are what the scan looks for: the
    // texts of one character past ASCII, or asciiAnchor, a run of three or more ASCII bytes
    // in it, which is rarer and found faster.
    size_t anchor = 0, anchorEnd = 1;
    std::string asciiAnchor;
    // The chain is the whole needle and each of its characters comes from one character that
    // upper-cases into it alone: a line that holds the chain holds the needle. Otherwise the
    // line is upper-cased and searched.
    bool exact = false;

    // Whether the chain lies in line with its anchor text at at, len bytes long.
    bool chainAt(std::string_view line, size_t at, size_t len) const;
};

NeedlePlan planNeedle(std::string_view upperNeedle);

// Finds the first place that holds one of a few short texts of two bytes or more, with a
// vector compare of their first two bytes.
class AnyOfFinder {
public:
    static constexpr int kMaxBytes = 8;  // distinct first (and second) bytes

    // False when the texts have more distinct first or second bytes than the finder takes.
    bool set(std::vector<std::string> forms);
    // Where the first of the texts starts in hay, and its length in len, or nullptr.
    const char* find(const char* hay, size_t hayLen, size_t& len) const;

    // Length of the text that starts at p, or 0.
    size_t matchAt(const char* p, size_t left) const {
        for (const std::string& f : forms_)
            if (f.size() <= left && sameShortBytes(p, f)) return f.size();
        return 0;
    }

    // The texts are a character or a few: a loop costs less than a call of memcmp.
    static bool sameShortBytes(const char* p, std::string_view f) {
        for (size_t k = 0; k < f.size(); ++k)
            if (p[k] != f[k]) return false;
        return true;
    }

private:
    std::vector<std::string> forms_;
    uint8_t first_[kMaxBytes] = {}, second_[kMaxBytes] = {};
    int firstCount_ = 0, secondCount_ = 0;
};
