/*
 * Carries out the Platform calls with Qt, and with raw xcb for the one window state that must
 * change without rebuilding the window. The clipboard is cached: Qt's change signal only sets a
 * flag and calls the listener, and the next question about text or secrecy fetches both together.
 * Dialogs take the active window as parent, block until they are closed, and turn a cancel into
 * nullopt. The input and message boxes are built by free functions apart from being run, so their
 * layout can be had without showing them.
 */
#include "app/platform_qt.h"

#include <unistd.h>

#include <xcb/xcb.h>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QCursor>
#include <QDesktopServices>
#include <QDrag>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/user_files.h"

#include "app/start_program.h"
#include "browser/clipboard_capture.h"
#include "text/text.h"

namespace {

// Null while no screen is connected; the callers then fall back to fixed sizes.
QScreen* firstScreen() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

// The chooser's custom colours as the colour dialog of the window carries them.
constexpr QRgb kCustomColors[20] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000,
                                    0x800080, 0x808000, 0x808080, 0xC0C0C0, 0x0000FF,
                                    0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00,
                                    0xFFFFFF, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0};

}  // namespace

// The generator starts from system entropy, so runs differ until seedRandom is called.
// clipboardWatch_ is the connection's context object: it is a member, so the connection ends with
// the platform and the captured this does not outlive it.
QtPlatform::QtPlatform() : rng_(QRandomGenerator::system()->generate64()) {
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &clipboardWatch_,
                     [this] {
                         // Set before the listener runs: a listener that asks for the text must
                         // get the new content, not the cached one.
                         clipboardChanged_ = true;
                         // Read now: the next copy may take the clipboard from its owner soon.
                         if (clipboardListener_) clipboardListener_();
                     });
}
// Defined here because the header only declares QSystemTrayIcon, and the unique_ptr needs the
// complete type to delete it.
QtPlatform::~QtPlatform() = default;

QRect QtPlatform::workArea() {
    QScreen* s = firstScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 800, 600);
}

int QtPlatform::screenWidth() {
    QScreen* s = firstScreen();
    return s ? s->geometry().width() : 800;
}

QPoint QtPlatform::pointerPos() { return QCursor::pos(); }

bool QtPlatform::applicationActive() {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

QStringList QtPlatform::fontFamilies() { return QFontDatabase::families(); }

bool QtPlatform::openUrl(const std::string& text) {
    return QDesktopServices::openUrl(QUrl(text::qs(text), QUrl::TolerantMode));
}

bool QtPlatform::openDocument(const std::string& path) {
    return QDesktopServices::openUrl(fileUrl(path));
}

void QtPlatform::dragOut(QWidget& source, QMimeData* data) {
    auto* drag = new QDrag(&source);  // the source owns it; Qt deletes it after the drop
    // The drag takes over data. Only copying is offered below, so no drop obliges the source to
    // remove anything.
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
}

std::string QtPlatform::startProgram(const std::string& program,
                                     const std::vector<std::string>& args,
                                     const std::string& folder) {
    return startDetachedProgram(program, args, folder);
}

QUrl fileUrl(const std::string& path) {
    if (path.empty() || path.front() != '/') return QUrl::fromLocalFile(text::qs(path));
    // Percent-encoded from the bytes: a name that is not UTF-8 reaches the desktop intact.
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"),
                             QUrl::StrictMode);
}

// The flag starts out true, so the first question reads the clipboard even if no change was ever
// signalled.
void QtPlatform::readClipboardIfChanged() {
    if (!clipboardChanged_) return;
    // Cleared before the fetch, so a change signalled while the data is on its way sets it again
    // and the next call reads anew.
    clipboardChanged_ = false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // The mark and the text come from the same data, so the two cached values describe the same
    // copy.
    clipboardSecret_ = isSecretClipboard(data);
    // Content without text, such as an image, is cached as an empty string.
    clipboardText_ = data && data->hasText() ? text::str(data->text()) : std::string();
}

// The reference is to the cache, which a later call may overwrite after a change; a caller that
// needs the text for longer copies it.
const std::string& QtPlatform::clipboardText() {
    readClipboardIfChanged();
    return clipboardText_;
}

// The cache is not touched here. Qt signals this change like a foreign one, which marks the cache
// as stale and calls the listener.
void QtPlatform::setClipboardText(const std::string& text) {
    QGuiApplication::clipboard()->setText(text::qs(text));
}

bool QtPlatform::clipboardSecret() {
    readClipboardIfChanged();
    return clipboardSecret_;
}

void QtPlatform::onClipboardChange(std::function<void()> changed) {
    clipboardListener_ = std::move(changed);
}

std::string QtPlatform::createMenuEntry() {
    // The resource's bytes, or an empty string when it cannot be opened.
    auto resource = [](const char* name) {
        QFile f(QString::fromLatin1(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    };
    char exe[4096];
    // The kernel's link names the running executable whatever the working folder or argv[0] is.
    // readlink writes no terminating zero, so the string is built from the length n; a failure
    // leaves it empty.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    const std::string program = n > 0 ? std::string(exe, size_t(n)) : std::string();
    return installMenuEntry(userDataHome(), program, resource(":/murrowen.desktop"),
                            resource(":/murrowen.svg"))
        .message;
}

void QtPlatform::trayBalloon(const std::string& text, int ms) {
    if (!QSystemTrayIcon::isSystemTrayAvailable() && !QSystemTrayIcon::supportsMessages()) return;
    // The icon is made at the first balloon and used again for later ones.
    if (!tray_) {
        tray_ = std::make_unique<QSystemTrayIcon>();
        const QIcon own = QApplication::windowIcon();
        tray_->setIcon(own.isNull()
                           ? QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView)
                           : own);
    }
    // Qt shows messages only for a visible icon; it is shown just for the balloon's lifetime.
    tray_->show();
    tray_->showMessage(QString(), text::qs(text), QSystemTrayIcon::NoIcon, ms);
    QSystemTrayIcon* icon = tray_.get();
    // Hidden half a second after the balloon's own time: 5000 ms gives 5500. The icon is also the
    // timer's context object, so the timer is dropped if the icon is destroyed first and the
    // lambda never meets a dead pointer.
    QTimer::singleShot(ms + 500, icon, [icon] { icon->hide(); });
}

std::unique_ptr<QInputDialog> makeInputBox(QWidget* parent, const std::string& caption,
                                           const std::string& prompt, const std::string& prefill,
                                           int maxWidth) {
    auto box = std::make_unique<QInputDialog>(parent);
    box->setWindowTitle(text::qs(caption));
    box->setLabelText(text::qs(prompt));
    // Text mode gives the box the line edit that findChild looks for below, so it is set first.
    box->setInputMode(QInputDialog::TextInput);
    box->setTextValue(text::qs(prefill));
    auto* edit = box->findChild<QLineEdit*>();
    if (!edit) return box;
    // The field's own hint is 17 "x" wide; what it adds to that is its frame and margins.
    const QFontMetrics fm(edit->font());
    const int chrome =
        std::max(0, edit->sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x')));
    // With an "x" 8 pixels wide and a hint of 150, chrome is 150 - 136 = 14. A text of 400 pixels
    // and an average character of 7 then want 400 + 14 + 14 = 428.
    const int want = fm.horizontalAdvance(box->textValue()) + chrome + 2 * fm.averageCharWidth();
    // A short prefill does not make the field narrower than its usual hint.
    edit->setMinimumWidth(std::max(want, edit->sizeHint().width()));
    // Too wide for the window: the field gives up the excess and scrolls instead.
    const int excess = box->sizeHint().width() - maxWidth;
    // If the box would be 460 wide and maxWidth is 400, the excess is 60 and a field of 428 goes
    // down to 368.
    if (excess > 0) edit->setMinimumWidth(std::max(0, edit->minimumWidth() - excess));
    // The hint is asked for again because the field's minimum width may just have changed.
    box->resize(std::min(box->sizeHint().width(), maxWidth), box->sizeHint().height());
    return box;
}

std::optional<std::string> QtPlatform::inputText(const std::string& caption,
                                                 const std::string& prompt,
                                                 const std::string& prefill) {
    QWidget* parent = QApplication::activeWindow();
    // Without an active window the work area sets the limit.
    const int maxWidth = parent ? parent->width() : workArea().width();
    const std::unique_ptr<QInputDialog> box =
        makeInputBox(parent, caption, prompt, prefill, maxWidth);
    // Only a cancel gives nullopt; an empty text that was accepted comes back as an empty string.
    if (box->exec() != QDialog::Accepted) return std::nullopt;
    return text::str(box->textValue());
}

std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const std::string& text) {
    return std::make_unique<QMessageBox>(QMessageBox::Information, QString(), text::qs(text),
                                         QMessageBox::Ok, parent);
}

void QtPlatform::messageBox(const std::string& text) {
    // The temporary box lives until the end of the full expression, so it is destroyed only after
    // exec has returned.
    makeMessageBox(QApplication::activeWindow(), text)->exec();
}

std::optional<Rgb> QtPlatform::chooseColor(Rgb initial) {
    // Set again at each call, since the dialog keeps custom colours for the whole process and the
    // user may have changed them. The bound is the length of kCustomColors; change both together.
    // fromRgb ignores the alpha byte, so the table can leave it out.
    for (int i = 0; i < 20; ++i) QColorDialog::setCustomColor(i, QColor::fromRgb(kCustomColors[i]));
    const QColor c = QColorDialog::getColor(QColor::fromRgb(initial), QApplication::activeWindow());
    if (!c.isValid()) return std::nullopt;
    return c.rgb();
}

std::optional<std::string> QtPlatform::chooseFont(const std::string& family) {
    bool ok = false;
    const QFont f =
        QFontDialog::getFont(&ok, QFont(text::qs(family)), QApplication::activeWindow());
    if (!ok) return std::nullopt;
    // Only the family is passed on; a size or style picked in the dialog is dropped.
    return text::str(f.family());
}

std::optional<std::string> QtPlatform::chooseFolder() {
    const QString d = QFileDialog::getExistingDirectory(QApplication::activeWindow());
    if (d.isEmpty()) return std::nullopt;
    return text::str(d);
}

std::optional<std::string> QtPlatform::chooseFile() {
    const QString f = QFileDialog::getOpenFileName(QApplication::activeWindow());
    if (f.isEmpty()) return std::nullopt;
    return text::str(f);
}

// The name goes in and comes out through QFile's file name encoding, not as display text. A bare
// name preselects that file in the current folder.
std::optional<std::string> QtPlatform::chooseSaveFile(const std::string& suggestedName) {
    // Replacing is refused afterwards; the chooser need not ask about it.
    const QString f = QFileDialog::getSaveFileName(
        QApplication::activeWindow(), QString(), QFile::decodeName(suggestedName.c_str()),
        QString(), nullptr, QFileDialog::DontConfirmOverwrite);
    if (f.isEmpty()) return std::nullopt;
    return QFile::encodeName(f).toStdString();
}

// The dialog gives back a text, not a position, so the items must differ from one another: with
// {"a", "b", "a"}, picking the last one gives 0.
std::optional<int> QtPlatform::chooseItem(const std::string& caption,
                                          const std::vector<std::string>& items) {
    QStringList list;
    for (const std::string& i : items) list << text::qs(i);
    bool ok = false;
    const QString picked = QInputDialog::getItem(QApplication::activeWindow(), text::qs(caption),
                                                 QString(), list, 0, false, &ok);
    if (!ok) return std::nullopt;
    const qsizetype at = list.indexOf(picked);
    // The list cannot be edited, so a miss means there was nothing to pick, as with no items at
    // all.
    if (at < 0) return std::nullopt;
    return static_cast<int>(at);
}

void QtPlatform::setStayOnTop(QWidget& window, bool on) {
    // Raising restacks without activating; with no window manager it is all there is.
    if (on) window.raise();
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // No X11 connection, as on Wayland, leaves it at the raise. The message below is meant for a
    // mapped window, so a hidden one is not asked about either.
    if (!x11 || !window.isVisible()) return;
    xcb_connection_t* c = x11->connection();
    const auto xWindow = static_cast<xcb_window_t>(window.winId());
    // Asks the server for the atom of a name, creating it if needed, at the cost of a round trip.
    // The reply is allocated with malloc and belongs to the caller, hence the free, which accepts
    // null too.
    auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(r);
        return a;
    };
    // Asked only for the root window the message must go to; there is no reply if the window is
    // already gone.
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, xWindow), nullptr);
    if (!tree) return;
    const xcb_window_t root = tree->root;
    std::free(tree);
    // The window manager's "above" state, asked for the way the EWMH says a mapped window
    // changes its state: a client message to the root window.
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = xWindow;
    ev.type = atom("_NET_WM_STATE");
    ev.data.data32[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
    ev.data.data32[1] = atom("_NET_WM_STATE_ABOVE");
    ev.data.data32[3] = 1;  // from a normal application
    // The window manager selects these substructure events on the root window, so this mask is
    // what gets the message to it.
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    // xcb only queues requests; without the flush the message could wait until something else is
    // sent.
    xcb_flush(c);
}

QDateTime QtPlatform::now() { return QDateTime::currentDateTime(); }

uint64_t QtPlatform::random() { return rng_.generate64(); }

// Restarts the sequence: the same seed makes random() give the same numbers again.
void QtPlatform::seedRandom(uint64_t seed) { rng_.seed(seed); }
