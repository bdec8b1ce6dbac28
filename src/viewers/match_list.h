#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "viewers/text_search.h"
#include "viewers/text_view.h"

// The filtered view: one row per line a search found, its line number before its text. It
// keeps nothing per row beyond the search's own 8 bytes a line; the rows on screen are read
// from the file as they are painted.
class MatchList {
public:
    struct Row {
        uint64_t lineStart = 0;
        uint64_t lineNumber = 0;  // 0 while the index has not reached the line
        QString text;
    };

    // Rows [from, from + n) of those found so far.
    static std::vector<Row> rows(const TextSearch& search, TextView& view, size_t from, size_t n);

    size_t top() const { return top_; }
    size_t current() const { return current_; }
    // Moves the current row by delta among count rows, keeping it on a page of pageRows.
    void move(int64_t delta, size_t count, int pageRows);
    void setCurrent(size_t row, size_t count, int pageRows) {
        move(static_cast<int64_t>(row) - static_cast<int64_t>(current_), count, pageRows);
    }
    void reset() { top_ = current_ = 0; }

    // Paints the rows from top on a width x height area; the current row inverted.
    void paint(QPainter& p, const TextSearch& search, TextView& view, const TextViewLook& look,
               int width, int height, int rowHeight);

private:
    size_t top_ = 0;
    size_t current_ = 0;
};
