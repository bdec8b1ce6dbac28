#pragma once

#include "links/link_list.h"

#include <QByteArray>
#include <QFile>

#include <string>
#include <utility>
#include <vector>

// A list holding exactly these lines, for tests that start from a known file.
inline LinkList listOf(std::vector<std::string> lines) {
    LinkList l;
    l.assign(std::move(lines));
    return l;
}

// The lines of the delivered links.txt, empty ones left out; empty when it cannot be read.
inline std::vector<std::string> deliveredLines() {
    QFile f(SOURCE_DIR "/dist/links.txt");
    std::vector<std::string> lines;
    if (!f.open(QIODevice::ReadOnly)) return lines;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (!l.isEmpty()) lines.push_back(l.toStdString());
    return lines;
}
