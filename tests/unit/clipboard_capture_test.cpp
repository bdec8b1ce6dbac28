#include <gtest/gtest.h>

#include <QMimeData>

#include "browser/clipboard_capture.h"
#include "model_fixture.h"

namespace {

struct TickCase {
    const char* name;
    std::string clip;
    bool secret;
    std::string caption;  // "" when the tick must leave the caption alone
    // Also settles the expected number of links: the one the fixture starts with, plus one when
    // this is true.
    bool added;
};

std::vector<TickCase> tickCases() {
    const std::string tail(80, 'z');
    return {
        {"empty", "", false, "Clipboard text: <empty>", false},
        {"short text", "hello world", false, "Clipboard text: hello world", false},
        {"99 bytes shown whole", std::string(99, 'q'), false,
         "Clipboard text: " + std::string(99, 'q'), false},
        {"100 bytes", std::string(20, 'h') + tail, false,
         "Clipboard text: " + std::string(20, 'h') + " + 80 characters", false},
        {"250 bytes", std::string(250, 'k'), false,
         "Clipboard text: " + std::string(20, 'k') + " + 230 characters", false},
        // "é" takes bytes 19 and 20: the head stops before it rather than halving it.
        {"head does not cut a character", std::string(19, 'a') + "é" + std::string(90, 'b'), false,
         "Clipboard text: " + std::string(19, 'a') + " + 92 characters", false},
        {"present, in capitals", "HTTPS://KNOWN.EXAMPLE/PAGE", false,
         "[x] Clipboard text: HTTPS://KNOWN.EXAMPLE/PAGE", false},
        {"leading space is plain text", " http://new.example", false,
         "Clipboard text:  http://new.example", false},
        {"caret is plain text", "http://new.example/^x", false,
         "Clipboard text: http://new.example/^x", false},
        {"line break inside is plain text", "http://new.example/\nmore", false,
         "Clipboard text: http://new.example/\nmore", false},
        {"new address is captured", "https://new.example/", false, "", true},
        {"final line break is dropped", "https://new.example/\n", false, "", true},
        {"secret is skipped", "https://new.example/", true, "Clipboard text: <hidden>", false},
        {"secret text is not shown", "hunter2", true, "Clipboard text: <hidden>", false},
    };
}

TEST(ClipboardCapture, TickCaptionsAndCapture) {
    for (const TickCase& c : tickCases()) {
        SCOPED_TRACE(c.name);
        ModelFixture f({"https://known.example/page^tag1^0^^"});
        const ClipTick t = clipboardTick(f.m, c.clip, c.secret);
        EXPECT_EQ(t.setCaption, !c.caption.empty());
        if (t.setCaption) {
            EXPECT_EQ(t.caption, c.caption);
        }
        EXPECT_EQ(t.added, c.added);
        EXPECT_EQ(f.m.links.findByPath("https://new.example/") >= 0, c.added);
        EXPECT_EQ(f.m.links.size(), c.added ? 2 : 1);
    }
}

// A change captures what a tick would, and leaves the title bar to the tick.
TEST(ClipboardCapture, ChangeCapturesAsATickWithoutCaption) {
    for (const TickCase& c : tickCases()) {
        SCOPED_TRACE(c.name);
        ModelFixture f({"https://known.example/page^tag1^0^^"});
        f.m.settings.notifySetting = "yes";
        const ClipTick t = clipboardChange(f.m, c.clip, c.secret);
        EXPECT_FALSE(t.setCaption);
        EXPECT_EQ(t.added, c.added);
        EXPECT_EQ(t.notify, c.added);
        EXPECT_EQ(f.m.links.findByPath("https://new.example/") >= 0, c.added);
        EXPECT_EQ(f.m.links.size(), c.added ? 2 : 1);
    }
}

TEST(ClipboardCapture, CapturedAddressIsFoundOnTheNextTick) {
    ModelFixture f({"x^t^0^^"});
    const ClipTick first = clipboardTick(f.m, "https://new.example/\r\n", false);
    EXPECT_TRUE(first.added);
    EXPECT_EQ(first.address, "https://new.example/");
    EXPECT_TRUE(f.fileHas(
        joinRecord({"https://new.example/", "tag1", "0", ModelFixture::kNow, ModelFixture::kNow})));
    // The raw text still ends in CR LF. It has to be stripped before the lookup as well as before
    // storing, or every tick would miss the stored address and add it again.
    const ClipTick second = clipboardTick(f.m, "https://new.example/\r\n", false);
    EXPECT_FALSE(second.added);
    EXPECT_EQ(second.caption, "[x] Clipboard text: https://new.example/");
}

TEST(ClipboardCapture, NotifiesOnlyWhenTheSettingIsExactlyYes) {
    const std::pair<const char*, bool> cases[] = {{"yes", true}, {"Yes", false}, {"", false}};
    for (const auto& [setting, notify] : cases) {
        // A new model for each setting, since a second tick on the same one would find the address
        // already present.
        ModelFixture f({"x^t^0^^"});
        f.m.settings.notifySetting = setting;
        EXPECT_EQ(clipboardTick(f.m, "http://n/", false).notify, notify) << setting;
    }
}

// The hint's value decides, not its presence: "public" under the same mime type is not secret. A
// clipboard without the hint, or a null pointer, counts as not secret.
TEST(ClipboardCapture, SecretMarkFromMimeData) {
    QMimeData secret, other, plain;
    secret.setData(kPasswordHintMime, "secret");
    other.setData(kPasswordHintMime, "public");
    plain.setText("https://x/");
    EXPECT_TRUE(isSecretClipboard(&secret));
    EXPECT_FALSE(isSecretClipboard(&other));
    EXPECT_FALSE(isSecretClipboard(&plain));
    EXPECT_FALSE(isSecretClipboard(nullptr));
}

}  // namespace

namespace {

TEST(ClipboardCapture, ControlCharactersMeanNoAddress) {
    using namespace std::string_literals;
    // The NUL row needs the s suffix: built from a plain literal, the string would end at the NUL
    // and test an ordinary address. The rows for U+009F and U+00A0 stand on either side of the end
    // of the C1 controls.
    const std::pair<std::string, bool> cases[] = {
        {"https://new.example/\x1b[31m", false},       // ESC
        {"https://new.example/a\0b"s, false},          // NUL
        {"https://new.example/\tx", false},            // TAB
        {"https://new.example/\x7f", false},           // DEL
        {"https://new.example/\xc2\x85x", false},      // U+0085, next line
        {"https://new.example/\xc2\x9fx", false},      // U+009F, the last C1 control
        {"https://new.example/\xe2\x80\xa8x", false},  // U+2028, line separator
        {"https://new.example/\xe2\x80\xa9x", false},  // U+2029, paragraph separator
        {"https://new.example/\xc2\xa0x", true},       // U+00A0 is no control
        {"https://new.example/\xe2\x80\xa6x", true},   // U+2026 neither
        {"https://new.example/é", true},
        {"https://new.example/\n", true},  // a final line break is dropped, not refused
    };
    for (const auto& [clip, captured] : cases) {
        // Prints control bytes as escapes, so a failure message stays readable.
        SCOPED_TRACE(testing::PrintToString(clip));
        ModelFixture f({"x^t^0^^"});
        EXPECT_EQ(clipboardTick(f.m, clip, false).added, captured);
        EXPECT_EQ(f.m.links.size(), captured ? 2 : 1);
    }
}

TEST(ClipboardCapture, TextsPast64KiBAreNeverCaptured) {
    const std::string head = "https://big.example/";
    // The limit is inclusive: 65536 bytes are still captured, 65537 are not.
    for (size_t size : {size_t(64 * 1024), size_t(64 * 1024 + 1), size_t(5'000'000)}) {
        SCOPED_TRACE(size);
        ModelFixture f({"x^t^0^^"});
        // Pads the address so that the whole text, head included, is exactly size bytes long.
        const std::string clip = head + std::string(size - head.size(), 'a');
        const ClipTick t = clipboardTick(f.m, clip, false);
        const bool captured = size <= 64 * 1024;
        EXPECT_EQ(t.added, captured);
        EXPECT_EQ(f.m.links.size(), captured ? 2 : 1);
        if (!captured) {
            // The address head is itself 20 bytes, just what the caption shows, so a text of 65537
            // bytes reports 65517 more.
            EXPECT_EQ(t.caption, "Clipboard text: https://big.example/ + " +
                                     std::to_string(size - 20) + " characters");
        }
    }
}

}  // namespace
