// Whatever text reaches an operation, links.txt must read back as the fields that were meant:
// the line format has no escaping, so a "^" or a line break in a field would split it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "browser/clipboard_capture.h"
#include "links/field_text.h"
#include "model_fixture.h"

namespace {

using Meant = std::optional<std::string>;  // nullopt: the operation must refuse the text
const Meant kRefused = std::nullopt;

struct Nasty {
    std::string input;
    Meant raw;    // stored as given (counts, tags and paths of added lines)
    Meant typed;  // a Path or Tag from the link editor: its first line
    Meant note;   // a note from the search box
    Meant clip;   // what is captured from the clipboard text "http://h/" + input
    Meant fs;     // what a folder or file "/base/" + input is bookmarked as
};

const std::vector<Nasty>& nastyInputs() {
    static const std::vector<Nasty> table = {
        {"a^b", kRefused, kRefused, kRefused, kRefused, kRefused},
        {"^", kRefused, kRefused, kRefused, kRefused, kRefused},
        {"a\nb", kRefused, "a", "a b", kRefused, kRefused},
        {"a\r\nb", kRefused, "a", "a b", kRefused, kRefused},
        {"a\rb", kRefused, "a", "a b", kRefused, kRefused},
        {"abc\n", kRefused, "abc", "abc ", "http://h/abc", kRefused},
        {"abc\r\n", kRefused, "abc", "abc ", "http://h/abc", kRefused},
        {"abc\n\n", kRefused, "abc", "abc  ", kRefused, kRefused},
        {"\n", kRefused, "", " ", "http://h/", kRefused},
        {"x\n^", kRefused, "x", kRefused, kRefused, kRefused},
        {"Grüße→✓", "Grüße→✓", "Grüße→✓", "Grüße→✓", "http://h/Grüße→✓", "/base/Grüße→✓"},
        {"", "", "", "new line", "http://h/", "/base"},
    };
    return table;
}

const std::string kTarget = "target^old tag^3^21.01.01 10:00:00^21.01.01 10:00:00";

std::string line(const std::string& path, const std::string& tag, const std::string& count,
                 const std::string& dateA, const std::string& dateM) {
    return joinRecord({path, tag, count, dateA, dateM});
}

struct PathCase {
    const char* name;
    std::function<void(ModelFixture&, const std::string&)> run;
    std::function<Meant(const Nasty&)> meant;  // the line that must be read back
    bool silent = false;                       // refuses without a notice
};

std::string added(const std::string& path, const std::string& tag) {
    return line(path, tag, "0", kFixtureNow, kFixtureNow);
}

const std::vector<PathCase>& paths() {
    static const std::vector<PathCase> table = {
        {"setPath",
         [](ModelFixture& f, const std::string& s) { f.m.setPath(f.indexOfPath("target"), s); },
         [](const Nasty& n) -> Meant {
             if (!n.typed) return kRefused;
             return line(*n.typed, "old tag", "3", "21.01.01 10:00:00", kFixtureNow);
         }},
        {"setTag",
         [](ModelFixture& f, const std::string& s) { f.m.setTag(f.indexOfPath("target"), s); },
         [](const Nasty& n) -> Meant {
             if (!n.typed) return kRefused;
             return line("target", *n.typed, "3", "21.01.01 10:00:00", kFixtureNow);
         }},
        {"setCount",
         [](ModelFixture& f, const std::string& s) { f.m.setCount(f.indexOfPath("target"), s); },
         [](const Nasty& n) -> Meant {
             if (!n.raw) return kRefused;
             return line("target", "old tag", *n.raw, "21.01.01 10:00:00", kFixtureNow);
         }},
        {"addItem path", [](ModelFixture& f, const std::string& s) { f.m.addItem(s, "t"); },
         [](const Nasty& n) -> Meant { return n.raw ? Meant(added(*n.raw, "t")) : kRefused; }},
        {"addItem tag", [](ModelFixture& f, const std::string& s) { f.m.addItem("p", s); },
         [](const Nasty& n) -> Meant { return n.raw ? Meant(added("p", *n.raw)) : kRefused; }},
        {"addWebLink",
         [](ModelFixture& f, const std::string& s) { f.m.addWebLink("http://h/" + s); },
         [](const Nasty& n) -> Meant {
             return n.raw ? Meant(added("http://h/" + *n.raw, "tag1")) : kRefused;
         }},
        {"addNote", [](ModelFixture& f, const std::string& s) { f.m.addNote(s); },
         [](const Nasty& n) -> Meant {
             return n.note ? Meant(added(*n.note, ".text")) : kRefused;
         }},
        {"clipboard tick",
         [](ModelFixture& f, const std::string& s) { clipboardTick(f.m, "http://h/" + s, false); },
         [](const Nasty& n) -> Meant { return n.clip ? Meant(added(*n.clip, "tag1")) : kRefused; },
         true},
        {"addFolder", [](ModelFixture& f, const std::string& s) { f.m.addFolder("/base/" + s); },
         [](const Nasty& n) -> Meant { return n.fs ? Meant(added(*n.fs, ".dir")) : kRefused; }},
        {"addFile", [](ModelFixture& f, const std::string& s) { f.m.addFile("/base/" + s); },
         [](const Nasty& n) -> Meant { return n.fs ? Meant(added(*n.fs, ".dir")) : kRefused; }},
    };
    return table;
}

size_t fieldCount(const std::string& l) { return std::count(l.begin(), l.end(), '^') + 1; }

TEST(LineSafety, EveryWrittenLineReadsBackAsTheFieldsMeant) {
    for (const PathCase& p : paths()) {
        for (const Nasty& n : nastyInputs()) {
            SCOPED_TRACE(std::string(p.name) + " with \"" + n.input + "\"");
            ModelFixture f({kTarget});
            // Every folder and file exists, so nothing is pruned as missing.
            f.m.hooks.isFolder = [](const std::string&) { return true; };
            const std::vector<std::string> before = f.fileLines();
            p.run(f, n.input);
            const std::vector<std::string> after = f.fileLines();
            // The file and memory agree line for line (up to order), and nothing split.
            EXPECT_EQ(after.size(), static_cast<size_t>(f.m.links.size()));
            for (const std::string& l : after) {
                EXPECT_EQ(l.find_first_of("\r\n"), std::string::npos);
                EXPECT_EQ(fieldCount(l), 5u) << l;
            }
            const Meant meant = p.meant(n);
            if (meant) {
                EXPECT_NE(std::find(after.begin(), after.end(), *meant), after.end()) << *meant;
                EXPECT_TRUE(f.notices.empty());
            } else {
                EXPECT_EQ(after, before);
                EXPECT_EQ(f.notices.size(), p.silent ? 0u : 1u);
            }
        }
    }
}

TEST(LineSafety, RefusalNoticesSayWhy) {
    ModelFixture f({kTarget});
    f.m.setTag(0, "a^b");
    f.m.addFolder("/x\ny");
    EXPECT_EQ(f.notices, (std::vector<std::string>{"A path or tag cannot contain ^",
                                                   "A path or tag cannot contain a line break"}));
}

}  // namespace
