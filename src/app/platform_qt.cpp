#include "app/platform_qt.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

#include "browser/clipboard_capture.h"
#include "text/text.h"

namespace {

QScreen* firstScreen() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

// The chooser's custom colours as the colour dialog of the window carries them.
constexpr QRgb kCustomColors[20] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
    0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF,
    0xFFFF00, 0xFFFFFF, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0};

}  // namespace

QtPlatform::QtPlatform() : rng_(QRandomGenerator::system()->generate64()) {}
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

QUrl fileUrl(const std::string& path) {
    if (path.empty() || path.front() != '/') return QUrl::fromLocalFile(text::qs(path));
    // Percent-encoded from the bytes: a name that is not UTF-8 reaches the desktop intact.
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"),
                             QUrl::StrictMode);
}

std::string QtPlatform::clipboardText() {
    return text::str(QGuiApplication::clipboard()->text());
}

void QtPlatform::setClipboardText(const std::string& text) {
    QGuiApplication::clipboard()->setText(text::qs(text));
}

bool QtPlatform::clipboardSecret() {
    return isSecretClipboard(QGuiApplication::clipboard()->mimeData());
}

void QtPlatform::trayBalloon(const std::string& text, int ms) {
    if (!QSystemTrayIcon::isSystemTrayAvailable() && !QSystemTrayIcon::supportsMessages()) return;
    if (!tray_) {
        tray_ = std::make_unique<QSystemTrayIcon>();
        tray_->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView));
    }
    // Qt shows messages only for a visible icon; it is shown just for the balloon's lifetime.
    tray_->show();
    tray_->showMessage(QString(), text::qs(text), QSystemTrayIcon::NoIcon, ms);
    QSystemTrayIcon* icon = tray_.get();
    QTimer::singleShot(ms + 500, icon, [icon] { icon->hide(); });
}

std::optional<std::string> QtPlatform::inputText(const std::string& caption,
                                                 const std::string& prompt,
                                                 const std::string& prefill) {
    bool ok = false;
    const QString s = QInputDialog::getText(QApplication::activeWindow(), text::qs(caption),
                                            text::qs(prompt), QLineEdit::Normal,
                                            text::qs(prefill), &ok);
    if (!ok) return std::nullopt;
    return text::str(s);
}

void QtPlatform::messageBox(const std::string& text) {
    QMessageBox::information(QApplication::activeWindow(), QString(), text::qs(text));
}

std::optional<Rgb> QtPlatform::chooseColor(Rgb initial) {
    for (int i = 0; i < 20; ++i) QColorDialog::setCustomColor(i, QColor::fromRgb(kCustomColors[i]));
    const QColor c = QColorDialog::getColor(QColor::fromRgb(initial), QApplication::activeWindow());
    if (!c.isValid()) return std::nullopt;
    return c.rgb();
}

std::optional<std::string> QtPlatform::chooseFont(const std::string& family) {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, QFont(text::qs(family)), QApplication::activeWindow());
    if (!ok) return std::nullopt;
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

QDateTime QtPlatform::now() { return QDateTime::currentDateTime(); }

uint64_t QtPlatform::random() { return rng_.generate64(); }

void QtPlatform::seedRandom(uint64_t seed) { rng_.seed(seed); }
