#pragma once

#include <unistd.h>
#include <QDir>
#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>

#include "base/path_parts.h"
#include "browser/link_painter.h"
#include "browser_fixture.h"
#include "text/text.h"

// Window tests of the explorer on a real temporary tree, with a gate that holds worker
// threads until the test lets them go.

// Holds the walk threads that reach it until the test lets them go.
class Gate {
public:
    void wait() {
        std::unique_lock<std::mutex> lock(m_);
        ++waiting_;
        cv_.notify_all();
        cv_.wait(lock, [this] { return open_; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(m_);
        open_ = true;
        cv_.notify_all();
    }
    bool someoneWaiting() {
        std::lock_guard<std::mutex> lock(m_);
        return waiting_ > 0;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
    int waiting_ = 0;
};

class ExplorerWindowTest : public BrowserTest {
protected:
    std::string root;  // the bookmarked folder

    void SetUp() override { root = text::str(dir.path()) + "/tree"; }
    // The form waits for its walk threads, which may still hold the gate or the disk.
    void TearDown() override {
        gate.release();
        form.reset();
    }

    void makeFolder(const std::string& rel) {
        ASSERT_TRUE(QDir().mkpath(text::qs(root + "/" + rel)));
    }
    void makeFile(const std::string& rel, int64_t size) {
        // By bytes: the name need not be UTF-8. Sparse: gigabytes cost nothing.
        const std::string path = root + "/" + rel;
        std::ofstream(path, std::ios::binary).close();
        ASSERT_EQ(::truncate(path.c_str(), size), 0) << path;
    }

    // alpha/ (inner.txt 1000, deep/x 2500), my.photos/ (empty), Zeta/, and five files.
    void makeTree() {
        makeFolder("alpha/deep");
        makeFolder("my.photos");
        makeFolder("Zeta");
        makeFile("alpha/inner.txt", 1000);
        makeFile("alpha/deep/x", 2500);
        makeFile("a.txt", 1000);
        makeFile("A", 2500);
        makeFile("b.png", 10);
        makeFile("Makefile", 0);
        makeFile("report.final.pdf", 1'500'000);
    }
    void startWithTree(std::vector<std::string> extra = {}) {
        makeTree();
        std::vector<std::string> lines = sampleLinks();
        lines.push_back(root + "^.dir^0^22.04.03 10:00:00^");
        lines.push_back("Delete^-translation-delete^^^");
        lines.insert(lines.end(), extra.begin(), extra.end());
        writeLinks(lines);
        start();
    }
    void openRoot() {
        selectPath(root);
        key(Qt::Key_Right);
        ASSERT_FALSE(form->PanelFiles->isHidden());
        ASSERT_EQ(form->PanelFiles->explorer.filesFolder, root);
    }

    std::vector<std::string> shownNames() const {
        std::vector<std::string> names;
        for (int i = 0; i < form->PanelFiles->explorer.files.count(); ++i)
            names.emplace_back(form->PanelFiles->explorer.files.name(i));
        return names;
    }
    int indexOf(const std::string& name) const {
        const std::vector<std::string> names = shownNames();
        const auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : static_cast<int>(it - names.begin());
    }
    std::string selectedName() const {
        return std::string(pathparts::nameOf(form->PanelFiles->explorer.filesSelected));
    }
    std::string linksFile() const {
        std::ifstream in(linkPath(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // A point inside the row of entry i as it is painted now, left of the scroll strip.
    QPoint rowPoint(int i) const {
        const int rh = form->model.rowHeight;
        return QPoint(10, (i - form->PanelFiles->explorer.filesTop) * rh + rh / 2);
    }
    void clickEntry(const std::string& name, Qt::MouseButton b) {
        const int i = indexOf(name);
        ASSERT_GE(i, 0) << name;
        emit form->PanelFiles->ImageFiles->mouseDown(b, {}, rowPoint(i));
    }
    void details(const std::string& name) {
        clickEntry(name, Qt::RightButton);
        ASSERT_FALSE(form->PanelFiles->PanelFilesBottom->isHidden()) << name;
    }
    std::string actionCaption() const {
        return text::str(form->PanelFiles->PanelFilesAction->caption());
    }
    bool waitForCaption(const std::string& caption) {
        return QTest::qWaitFor([&] { return actionCaption() == caption; }, 10000);
    }

    // The file list shows its own picture with exactly this banner over it.
    bool bannerShows(const std::string& message) {
        const QImage shown = form->PanelFiles->ImageFiles->image().copy();
        form->PanelFiles->PaintFiles();
        QImage expected = form->PanelFiles->ImageFiles->image().copy();
        paintNoticeBanner(expected, form->PanelFiles->ImageFiles->width(),
                          form->PanelFiles->ImageFiles->height(), message, form->model.rowHeight,
                          form->mainFont(), form->model.settings);
        return shown == expected;
    }

    Gate gate;
};
