#pragma once

#include <QDateTime>
#include <QTemporaryDir>
#include <set>
#include <string>
#include <vector>

#include "browser/browser_model.h"
#include "link_file_lines.h"

// A BrowserModel whose links.txt lives in a temp folder, with a fixed clock, a fixed random
// source, a recorded desktop and (unless realFiles) a fake file system.
class ModelFixture {
public:
    static constexpr const char* kNow = "22.05.27 14:03:09";

    explicit ModelFixture(std::vector<std::string> lines, bool realFiles = false) {
        m.linkFilePath = dir.filePath("links.txt").toStdString();
        m.hooks.now = [] { return QDateTime(QDate(2022, 5, 27), QTime(14, 3, 9)); };
        m.hooks.random = [] { return uint64_t{7}; };
        m.hooks.notice = [this](const std::string& s) { notices.push_back(s); };
        m.hooks.openUrl = [this](const std::string& s) {
            urls.push_back(s);
            return true;
        };
        m.hooks.openDocument = [this](const std::string& s) {
            documents.push_back(s);
            return true;
        };
        if (!realFiles) {
            m.hooks.isFolder = [this](const std::string& p) { return folders.count(p) > 0; };
            m.hooks.isFile = [this](const std::string& p) { return files.count(p) > 0; };
        }
        m.links.assign(std::move(lines));
        m.saveLinks();  // the file exists from the start, so a refusal can be seen unchanged
    }
    ModelFixture(const ModelFixture&) = delete;

    std::vector<std::string> fileLines() const { return loadLines(m.linkFilePath).lines; }
    bool fileHas(const std::string& line) const {
        for (const std::string& l : fileLines())
            if (l == line) return true;
        return false;
    }
    int indexOfPath(const std::string& path) const { return m.links.findByPath(path); }

    QTemporaryDir dir;
    BrowserModel m;
    std::vector<std::string> notices, urls, documents;
    std::set<std::string> folders, files;
};

// The fixture's clock as a links.txt date, for building the lines a test expects.
inline const std::string kFixtureNow = ModelFixture::kNow;
