#pragma once

#include "form_fixture.h"
#include "links/fav_record.h"

// Window tests of the link browser: finding rows and links by Path, clicking rows.
class BrowserTest : public FormTest {
protected:
    int rowOfPath(const std::string& path) const {
        for (int r = 0; r < form->model.resultCount(); ++r)
            if (form->model.readRow(r).path == path) return r;
        return -1;
    }
    FavRecord linkOf(const std::string& path) const {
        const int i = form->model.links.findByPath(path);
        return i < 0 ? FavRecord{} : form->model.links.readLink(i);
    }
    bool hasLink(const std::string& path) const { return form->model.links.findByPath(path) >= 0; }
    void selectPath(const std::string& path) {
        const int r = rowOfPath(path);
        ASSERT_GE(r, 0) << path;
        form->model.selectRow(r);
        form->syncFromModel();
    }
    // A y inside the given row as it is shown now.
    int yOfRow(int row) const {
        return (row - form->model.topRow) * form->model.rowHeight + form->model.rowHeight / 2;
    }
    // Clicks a row away from the scroll strip.
    void clickRow(int row, Qt::MouseButton b) {
        ASSERT_GE(row, 0);
        ASSERT_LT(row - form->model.topRow, form->model.visibleRows);
        emit form->ImageSearch->mouseDown(b, {}, QPoint(10, yOfRow(row)));
    }
    void key(int k, Qt::KeyboardModifiers m = {}) { form->FormKeyDown(k, m); }
};
