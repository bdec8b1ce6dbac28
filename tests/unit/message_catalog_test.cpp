// The messages as the source writes them: every msg() call names its key and its English text
// as literals, so the whole catalog can be read here and held against the delivered file.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <map>
#include <set>

#include "base/message.h"
#include "browser/key_table.h"

namespace {

struct Use {
    std::string english;
    std::string where;
};

std::string readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// The text of one or more adjacent C++ string literals.
std::string literalText(const QString& literals) {
    static const QRegularExpression one(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    std::string out;
    for (auto it = one.globalMatch(literals); it.hasNext();) {
        const std::string s = it.next().captured(1).toStdString();
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '\\' || i + 1 == s.size()) {
                out += s[i];
                continue;
            }
            const char c = s[++i];
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        }
    }
    return out;
}

struct Catalog {
    std::map<std::string, std::vector<Use>> messages;  // key -> every use
    std::set<std::string> captions;                    // names looked up with translate()
    std::vector<std::string> unreadable;               // msg( calls without literal key and text
};

Catalog readCatalog() {
    static const QRegularExpression call(
        QStringLiteral(R"re(\bmsg\(\s*"([^"]*)"\s*,\s*((?:"(?:[^"\\]|\\.)*"\s*)+)[,)])re"));
    static const QRegularExpression anyCall(QStringLiteral(R"re(\bmsg\()re"));
    // Captions are looked up with translate(name), or a local tr(name) over it.
    static const QRegularExpression caption(
        QStringLiteral(R"re(\b(?:translate|tr)\("([^"]+)"\))re"));
    Catalog c;
    QDirIterator it(QStringLiteral(SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String("/base/message.h")) ||
            path.endsWith(QLatin1String("/base/message.cpp")))
            continue;
        const QString text = QString::fromStdString(readAll(path));
        int calls = 0, read = 0;
        for (auto m = anyCall.globalMatch(text); m.hasNext(); m.next()) ++calls;
        for (auto m = call.globalMatch(text); m.hasNext(); ++read) {
            const auto hit = m.next();
            c.messages[hit.captured(1).toStdString()].push_back(
                {literalText(hit.captured(2)), path.toStdString()});
        }
        if (calls != read) c.unreadable.push_back(path.toStdString());
        for (auto m = caption.globalMatch(text); m.hasNext();)
            c.captions.insert(m.next().captured(1).toStdString());
    }
    // The help's lines are messages too, kept as data in the command table.
    for (const CommandRow& r : commandTable())
        if (r.help.key) c.messages[r.help.key].push_back({r.help.english, "the command table"});
    return c;
}

// Translation lines of the delivered links.txt: name -> text.
std::map<std::string, std::string> deliveredTranslations() {
    std::map<std::string, std::string> out;
    const std::string all = readAll(QStringLiteral(SOURCE_DIR "/dist/links.txt"));
    size_t from = 0;
    while (from < all.size()) {
        size_t end = all.find('\n', from);
        if (end == std::string::npos) end = all.size();
        const std::string line = all.substr(from, end - from);
        from = end + 1;
        const size_t sep = line.find('^');
        if (sep == std::string::npos) continue;
        const std::string tag = line.substr(sep + 1, line.find('^', sep + 1) - sep - 1);
        if (tag.starts_with("-translation-"))
            out[tag.substr(std::string("-translation-").size())] = line.substr(0, sep);
    }
    return out;
}

TEST(MessageCatalog, EveryKeyHasOneEnglishText) {
    const Catalog c = readCatalog();
    EXPECT_TRUE(c.unreadable.empty())
        << "a msg() call without a literal key and English text in " << c.unreadable.front();
    ASSERT_FALSE(c.messages.empty());
    static const QRegularExpression keyForm(QStringLiteral("^[a-z0-9]+(-[a-z0-9]+)*$"));
    for (const auto& [key, uses] : c.messages) {
        EXPECT_TRUE(keyForm.match(QString::fromStdString(key)).hasMatch()) << key;
        EXPECT_FALSE(uses.front().english.empty()) << key;
        for (const Use& u : uses)
            EXPECT_EQ(u.english, uses.front().english)
                << key << " has two English texts: " << u.where << " and " << uses.front().where;
        // One line must not serve as a caption (empty when missing) and a message at once.
        EXPECT_EQ(c.captions.count(key), 0u) << key << " is a caption's name too";
    }
}

// The delivered file is the English translation: it lists every message with its English
// text, so a translator finds every key there, and it holds no key the program does not use.
TEST(MessageCatalog, DeliveredFileListsEveryMessage) {
    const Catalog c = readCatalog();
    const std::map<std::string, std::string> delivered = deliveredTranslations();
    for (const auto& [key, uses] : c.messages) {
        const auto it = delivered.find(key);
        if (it == delivered.end()) {
            ADD_FAILURE() << "dist/links.txt has no line for " << key << ": "
                          << uses.front().english << "^-translation-" << key;
            continue;
        }
        EXPECT_EQ(it->second, uses.front().english) << key;
        EXPECT_TRUE(translationFits(uses.front().english, it->second)) << key;
    }
    for (const auto& [name, text] : delivered)
        EXPECT_TRUE(c.messages.count(name) || c.captions.count(name))
            << "dist/links.txt translates " << name << ", which nothing shows";
}

// Text handed straight to a place the user reads must come from msg(). This finds the direct
// cases (a literal as the message of a notice, a message box, a prompt, a command's answer);
// a literal passed through a variable first is for the review to catch.
TEST(MessageCatalog, NoLiteralGoesStraightToTheUser) {
    static const QRegularExpression sink(QStringLiteral(
        R"re(\b(?:notice|messageBox|ShowTrayNotice|trayBalloon|chooseItem|fail|refused)\(\s*"[^"]*[A-Za-z]{2})re"
        R"re(|\bNoticeBanner\(\s*\w+\s*,\s*"[^"]*[A-Za-z]{2})re"
        R"re(|\brefuse\(\s*\w+\s*,\s*"[^"]*[A-Za-z]{2})re"
        R"re(|\b(?:inputText|ask)\([^;]*?,\s*"[^"]*[A-Za-z]{2}[^"]*"\s*,)re"
        R"re(|\bdone\(\s*\d+\s*,\s*"[^"]*[A-Za-z]{2})re"
        R"re(|\breturn\s*\{\s*(?:true|false|\d+)\s*,\s*"[^"]*[A-Za-z]{2})re"
        R"re(|\b(?:usageError|error|why|reason|note|outcome)\s*=\s*"[^"]*[A-Za-z]{2})re"));
    QDirIterator it(QStringLiteral(SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString text = QString::fromStdString(readAll(path));
        for (auto m = sink.globalMatch(text); m.hasNext();) {
            const auto hit = m.next();
            ADD_FAILURE() << path.toStdString() << ": " << hit.captured(0).toStdString();
        }
    }
}

}  // namespace
