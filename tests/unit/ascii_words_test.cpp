#include <gtest/gtest.h>

#include <string>

#include "text/text.h"
#include "text/upper_sources.h"

// The checks that read eight bytes at a time, with the byte that matters at every place of
// texts around a word's length, the last byte included.
TEST(AsciiWords, AByteAtEveryPlaceIsSeen) {
    for (size_t len = 1; len <= 26; ++len)
        for (size_t at = 0; at < len; ++at) {
            SCOPED_TRACE(testing::Message() << len << " " << at);
            std::string plain(len, 'a');
            EXPECT_TRUE(text::isAscii(plain));
            std::string high = plain;
            high[at] = '\x80';
            EXPECT_FALSE(text::isAscii(high));
            EXPECT_FALSE(text::mayUpperIntoAscii(plain));
            std::string lead = plain;
            lead[at] = '\xC3';  // a sharp s's lead byte, cut short at the end
            if (at + 1 < len) lead[at + 1] = '\x9F';
            EXPECT_EQ(text::mayUpperIntoAscii(lead), at + 1 < len);
            if (at + 1 < len) {
                std::string other = plain;
                other[at] = '\xC3';
                other[at + 1] = '\xA9';  // é
                EXPECT_FALSE(text::mayUpperIntoAscii(other));
            }
        }
}
