/*
 * Gives Qt's accessibility layer a readable tree of the window, with painted lists as tables of
 * cells and panels as buttons or panes. The factory makes the interface when Qt first asks for a
 * widget's, and the table looks its rows up in a per-surface map at each call, so the models stay
 * the one source of texts, selection and geometry. After a repaint, rowsChanged compares the
 * models with what was last reported and sends a reset before it announces a newly selected row.
 * That order matters because a reset drops the cells made so far.
 */
#include "app/accessibility.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QAccessibleWidget>
#include <QRegularExpression>
#include <QWidget>
#include <map>
#include <memory>
#include <unordered_map>

#include "app/widgets.h"

namespace {

// What was last reported for one surface, next to the functions that read its rows. The starting
// values cannot come from a model with a count of 0 or more and -1 for no selection, so the first
// rowsChanged after setRowSource finds a difference even in an empty list.
struct ListState {
    RowSource source;
    int lastSelected = -2;
    int lastRows = -1;
    quint64 lastVersion = 0;
};
// Per surface; the map entry goes with the surface.
std::unordered_map<const QObject*, std::shared_ptr<ListState>>& lists() {
    // The key is used as an address only and is never followed, so an entry can still be looked up
    // and erased while its surface is being destroyed.
    static std::unordered_map<const QObject*, std::shared_ptr<ListState>> m;
    return m;
}
std::function<void(QAccessibleEvent*)>& listEventWatcher() {
    static std::function<void(QAccessibleEvent*)> w;
    return w;
}
// The watcher goes before Qt: it sees the event while the cells are still there, as Qt's own
// handling of a model change ends in forgetCells.
void sendListEvent(QAccessibleEvent* event) {
    if (listEventWatcher()) listEventWatcher()(event);
    QAccessible::updateAccessibility(event);
}
// Hands out a shared pointer, so a caller keeps the state alive even if the map entry is replaced
// or erased while it works. Null means the surface was given no rows.
std::shared_ptr<ListState> stateOf(const QObject* o) {
    auto it = lists().find(o);
    return it == lists().end() ? nullptr : it->second;
}

class ListTable;

// One cell of a painted list. It has no widget or QObject behind it and keeps only its position,
// so text, place and selection are asked of the table at each call and follow the models.
class ListCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    ListCell(ListTable* table, int row, int column) : table_(table), row_(row), column_(column) {}

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override;
    // Qt reaches the table cell methods only through this cast; without it tableCellInterface()
    // would give null and indexOfChild of the table would find no cell.
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

private:
    // Not owned. The table's destructor drops its cells through forgetCells, so a cell does not
    // outlive the table it points to.
    ListTable* table_;
    int row_, column_;
};

// A list as a flat run of cells, row by row. With 3 columns, the cell in row 2, column 1 is child
// 2 * 3 + 1 = 7, and child(7) gets back to it by 7 / 3 = 2 and 7 % 3 = 1. child, indexOfChild and
// the keys in cellAt all count this way and must be changed together.
class ListTable : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    // Made for every surface as soon as Qt first asks, which may be before its rows are
    // given: the rows are looked up at each call.
    explicit ListTable(QWidget* w) : QAccessibleWidget(w, QAccessible::Table) {}
    ~ListTable() override { forgetCells(); }

    const RowSource& source() const {
        // Stands in for a surface without rows: its column count is 0 and its functions are empty,
        // so callers test a function before calling it. The reference returned otherwise points
        // into the map's entry and holds until that entry is replaced or erased.
        static const RowSource none;
        const auto state = stateOf(object());
        return state ? state->source : none;
    }
    // Until setRowSource has been called for it, a surface is just a picture; the same interface
    // turns into a table afterwards.
    QAccessible::Role role() const override {
        return stateOf(object()) ? QAccessible::Table : QAccessible::Graphic;
    }
    QWidget* surface() const { return widget(); }
    int columns() const { return source().columnCount; }
    int rows() const { return source().rows ? source().rows() : 0; }
    int selected() const { return source().selected ? source().selected() : -1; }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    int childCount() const override { return rows() * columns(); }
    QAccessibleInterface* child(int index) const override {
        const int c = columns();
        // The test for no columns comes first, since the division below needs c to be above zero.
        if (c == 0 || index < 0 || index >= childCount()) return nullptr;
        return cellAt(index / c, index % c);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || child->role() != QAccessible::Cell) return -1;
        auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
        return cell ? cell->rowIndex() * columns() + cell->columnIndex() : -1;
    }
    // The first cell stands for the whole selected row, as it does in the events rowsChanged
    // sends. A selection beyond the current rows gives no focus.
    QAccessibleInterface* focusChild() const override {
        const int s = selected();
        return s >= 0 && s < rows() ? cellAt(s, 0) : nullptr;
    }

    // Cells live in Qt's registry, made when first asked for and dropped when the rows change.
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || row >= rows() || column < 0 || column >= columns()) return nullptr;
        const int key = row * columns() + column;
        auto it = cells_.find(key);
        if (it == cells_.end()) {
            auto* cell = new ListCell(const_cast<ListTable*>(this), row, column);
            // Registering hands the cell to Qt, which owns it from here on; only its id is kept,
            // and forgetCells gives it back by that id.
            it = cells_.emplace(key, QAccessible::registerAccessibleInterface(cell)).first;
        }
        return QAccessible::accessibleInterface(it->second);
    }
    // Deletes the cell objects themselves, so a cell pointer obtained earlier must not be used
    // after a reset.
    void forgetCells() {
        for (const auto& [key, id] : cells_) QAccessible::deleteAccessibleInterface(id);
        cells_.clear();
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    int columnCount() const override { return columns(); }
    int rowCount() const override { return rows(); }
    // Selection goes by whole rows: one selected row counts as all its cells, and no column ever
    // counts as selected.
    int selectedCellCount() const override { return selected() >= 0 ? columns() : 0; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return selected() >= 0 ? 1 : 0; }
    QString columnDescription(int column) const override {
        return column >= 0 && column < columns() && source().columnName
                   ? source().columnName(column)
                   : QString();
    }
    QString rowDescription(int) const override { return {}; }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> out;
        if (const int s = selected(); s >= 0)
            for (int c = 0; c < columns(); ++c) out.append(cellAt(s, c));
        return out;
    }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override {
        const int s = selected();
        return s >= 0 ? QList<int>{s} : QList<int>{};
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return row == selected(); }
    // The lists are driven by their own keys; a screen reader only reads them.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Qt calls this for the reset that rowsChanged sends, which is how cells of rows that are gone
    // leave the registry.
    void modelChange(QAccessibleTableModelChangeEvent*) override { forgetCells(); }

private:
    // Filled by cellAt, which is const, hence mutable. The keys depend on the column count.
    mutable std::map<int, QAccessible::Id> cells_;
};

// A cell may be held while the list shrinks, so its position is checked against the current
// counts: row 5 stops being valid once 5 rows are left.
bool ListCell::isValid() const {
    return table_->isValid() && row_ < table_->rows() && column_ < table_->columns();
}
QWindow* ListCell::window() const { return table_->window(); }
QAccessibleInterface* ListCell::parent() const { return table_; }
QAccessibleInterface* ListCell::table() const { return table_; }
bool ListCell::isSelected() const { return row_ == table_->selected(); }
QString ListCell::text(QAccessible::Text t) const {
    if (t != QAccessible::Name || !isValid() || !table_->source().cell) return {};
    return table_->source().cell(row_, column_);
}
// The source gives the row within the surface, and the table's own screen position is added to it.
// The row is split into equal columns whatever widths are painted: 200 pixels over 3 columns gives
// 66 each, starting at 0, 66 and 132, with 2 left over. isValid has already shown that there is at
// least one column.
QRect ListCell::rect() const {
    if (!isValid() || !table_->source().rowRect) return {};
    const QRect row = table_->source().rowRect(row_);
    if (row.isEmpty()) return {};
    const QRect whole = table_->rect();  // on the screen
    const int c = table_->columns();
    const int w = row.width() / c;
    return QRect(whole.x() + row.x() + column_ * w, whole.y() + row.y(), w, row.height());
}
QAccessible::State ListCell::state() const {
    QAccessible::State s;
    s.selectable = true;
    s.focusable = true;
    s.selected = isSelected();
    // The selected row counts as focused only while its window is the active one.
    s.focused = s.selected && table_->surface()->window()->isActiveWindow();
    // An empty rectangle is how the source tells that a row is scrolled away; the cell stays in
    // the tree and is only marked as not visible.
    s.invisible = rect().isEmpty();
    return s;
}

// A panel reads as a button when something listens to its clicks, else as a pane; by the
// name given to it, else its caption, else its readable name. Its divider strips and spacers
// are not among its children.
class PanelAccessible : public QAccessibleWidget {
public:
    explicit PanelAccessible(Panel* p) : QAccessibleWidget(p, QAccessible::Pane) {}
    // Asked each time: a name may be given before the panel's handlers are connected.
    QAccessible::Role role() const override {
        return static_cast<Panel*>(widget())->clickable() ? QAccessible::Button : QAccessible::Pane;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            auto* p = static_cast<Panel*>(widget());
            // A caption like "X" or "+" is a picture of the action, not its name.
            if (!p->accessibleName().isEmpty()) return p->accessibleName();
            // Trimmed first, so a caption of nothing but spaces falls through to the readable
            // name.
            const QString caption = p->caption().trimmed();
            return caption.isEmpty() ? readableName(p->objectName()) : caption;
        }
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return static_cast<int>(readChildren().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> c = readChildren();
        return index >= 0 && index < c.size() ? QAccessible::queryAccessibleInterface(c[index])
                                              : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        // An interface without a widget, such as a list cell, casts to null; the list holds no
        // nulls, so the answer is -1.
        return static_cast<int>(readChildren().indexOf(qobject_cast<QWidget*>(child->object())));
    }

private:
    // childCount, child and indexOfChild all go through this one list, so their indexes agree
    // while some widgets are left out. Top-level windows owned by the panel are skipped as well.
    QList<QWidget*> readChildren() const {
        QList<QWidget*> out;
        for (QObject* o : widget()->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && !isDividerOrSpacer(w))
                out.append(w);
        return out;
    }
};

// Null leaves an object to Qt's other factories, so ordinary controls keep their standard
// interfaces.
QAccessibleInterface* factory(const QString&, QObject* object) {
    if (auto* surface = qobject_cast<ImageSurface*>(object)) return new ListTable(surface);
    if (auto* panel = qobject_cast<Panel*>(object)) return new PanelAccessible(panel);
    return nullptr;
}

}  // namespace

void installAccessibility() {
    static bool done = false;
    if (done) return;
    done = true;
    QAccessible::installFactory(factory);
}

// A second call replaces the whole state, last reported values included, so the next rowsChanged
// reports the list afresh.
void setRowSource(ImageSurface* surface, RowSource source) {
    auto state = std::make_shared<ListState>();
    state->source = std::move(source);
    lists()[surface] = state;
    // Without this, a later object at the same address would be taken for this list.
    QObject::connect(surface, &QObject::destroyed, [surface] { lists().erase(surface); });
}

void rowsChanged(ImageSurface* surface) {
    const auto state = stateOf(surface);
    // Leaves the last reported values alone while nobody listens, so changes made meanwhile are
    // still found at the first call after a reader starts.
    if (!state || !(QAccessible::isActive() || listEventWatcher())) return;
    const int rows = state->source.rows ? state->source.rows() : 0;
    const int selected = state->source.selected ? state->source.selected() : -1;
    const quint64 version = state->source.version ? state->source.version() : 0;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(surface);
    if (!table) return;
    // A moved selection alone resets the table too: from row 3 to 4 under the same count and
    // version sends a reset, then Focus and Selection for row 4. A new version alone sends just
    // the reset.
    if (rows != state->lastRows || selected != state->lastSelected ||
        version != state->lastVersion) {
        // Cells are made again on demand: row texts under the same index may have changed.
        QAccessibleTableModelChangeEvent reset(surface,
                                               QAccessibleTableModelChangeEvent::ModelReset);
        sendListEvent(&reset);
    }
    state->lastRows = rows;
    state->lastVersion = version;
    if (selected == state->lastSelected) return;
    // Stored before the range check below, so a cleared selection is remembered and choosing the
    // same row again is announced.
    state->lastSelected = selected;
    if (QAccessibleTableInterface* t = table->tableInterface();
        t && selected >= 0 && selected < rows) {
        // Asked for only after the reset, which would have deleted a cell fetched earlier.
        QAccessibleInterface* cell = t->cellAt(selected, 0);
        if (!cell) return;
        QAccessibleEvent focus(cell, QAccessible::Focus);
        sendListEvent(&focus);
        QAccessibleEvent selection(cell, QAccessible::Selection);
        sendListEvent(&selection);
    }
}

// A watcher also makes rowsChanged do its full work when no screen reader is active.
void watchListEvents(std::function<void(QAccessibleEvent*)> watcher) {
    listEventWatcher() = std::move(watcher);
}

void announceNotice(ImageSurface* surface, const QString& text) {
    surface->setAccessibleDescription(text);  // sends DescriptionChanged itself
}

bool isDividerOrSpacer(const QWidget* w) {
    // The whole name must match, and a number is required after CompareLine and Empty:
    // "PanelEmpty2" is left out of the tree, "PanelEmpty" is read.
    static const QRegularExpression divider(
        QStringLiteral("^Panel(\\w*(LB|LT|LL)\\d*|CompareLine\\d+|Empty\\d+)$"));
    return qobject_cast<const Panel*>(w) && divider.match(w->objectName()).hasMatch();
}

// Drops at most one leading kind word, and only before a capital: "PanelMemoText" gives "Memo
// text", while "Panel" stays whole. A capital after anything but a capital starts a new word, so
// "ButtonCopyMD5" becomes "Copy MD5".
QString readableName(const QString& objectName) {
    QString n = objectName;
    for (const char* prefix : {"Panel", "Memo", "Image", "Button"})
        if (n.startsWith(QLatin1String(prefix)) && n.size() > int(qstrlen(prefix)) &&
            n[qsizetype(qstrlen(prefix))].isUpper()) {
            n.remove(0, qsizetype(qstrlen(prefix)));
            break;
        }
    QString out;
    for (qsizetype i = 0; i < n.size(); ++i) {
        const QChar c = n[i];
        if (c.isUpper() && i > 0 && !n[i - 1].isUpper()) {
            out += QLatin1Char(' ');
            const bool acronym = i + 1 < n.size() && n[i + 1].isUpper();  // "MD5" stays
            out += acronym ? c : c.toLower();
        } else {
            out += c;
        }
    }
    return out;
}

// Panels are passed over because PanelAccessible works their name out when asked; a name set here
// would win over their caption.
void nameControls(QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->accessibleName().isEmpty() && !w->objectName().isEmpty() && !qobject_cast<Panel*>(w))
            w->setAccessibleName(readableName(w->objectName()));
}
