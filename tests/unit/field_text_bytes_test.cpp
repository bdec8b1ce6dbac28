#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "text/text.h"
#include "transfer/link_tag.h"

namespace {

// The field rule one character at a time, as it was written before texts that need nothing
// went through whole: the reference the quicker one must agree with byte for byte.
std::string fieldTextByCharacter(std::string_view s, size_t max) {
    auto controlAt = [&](size_t i) -> size_t {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) return 1;
        if (c == 0xC2 && i + 1 < s.size()) {
            const auto n = static_cast<unsigned char>(s[i + 1]);
            if (n >= 0x80 && n <= 0x9F) return 2;
        }
        if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80) {
            const auto n = static_cast<unsigned char>(s[i + 2]);
            if (n == 0xA8 || n == 0xA9) return 3;
        }
        return 0;
    };
    std::string out;
    bool space = false;
    for (size_t i = 0; i < s.size() && out.size() < max + 4;) {
        const size_t ctl = controlAt(i);
        if (ctl || s[i] == ' ') {
            space = !out.empty();
            i += ctl ? ctl : 1;
            continue;
        }
        if (space) out += ' ';
        space = false;
        if (s[i] == '^')
            out += "\xCB\x86";
        else
            out += s[i];
        ++i;
    }
    if (out.size() > max) out.resize(text::utf8Prefix(out, max).size());
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

TEST(FieldText, AgreesWithTheRuleCharacterByCharacter) {
    // Pieces that meet every branch: spaces alone and in runs, carets, C0, DEL, C1 (NEL), the
    // line and paragraph separators, and characters that start like them but are none.
    const std::string pieces[] = {"a",
                                  "Z",
                                  " ",
                                  "  ",
                                  "^",
                                  "\t",
                                  "\n",
                                  "\x7F",
                                  "\xC2\x85",
                                  "\xC2\xA9",
                                  "\xE2\x80\xA8",
                                  "\xE2\x80\x93",
                                  "\xC3\xA9",
                                  "\xF0\x9F\x98\x80",
                                  "\xC2",
                                  "\xE2\x80"};
    std::mt19937 rng(17);
    for (int round = 0; round < 20000; ++round) {
        std::string s;
        for (int k = static_cast<int>(rng() % 12); k > 0; --k)
            s += pieces[rng() % std::size(pieces)];
        const size_t max = 1 + rng() % 16;
        SCOPED_TRACE(s);
        SCOPED_TRACE(max);
        ASSERT_EQ(linktag::fieldText(s, max), fieldTextByCharacter(s, max));
        std::string appended = "kept";
        linktag::appendFieldText(s, max, appended);
        ASSERT_EQ(appended, "kept" + fieldTextByCharacter(s, max));
    }
    for (const char* plain : {"", "Rust Book", "Caf\xC3\xA9 guide 42"})
        EXPECT_EQ(linktag::fieldText(plain, linktag::kMaxTitleBytes), plain);
}

}  // namespace
