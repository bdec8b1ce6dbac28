#include "viewers/image_decoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QIODevice>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>

#include "base/message.h"
#include "base/path_parts.h"
#include "io/file_system.h"
#include "viewers/image_turn.h"
#include "viewers/image_viewer.h"

namespace {

// 0 means not set yet; imageByteBudget() then measures the memory on first use.
std::atomic<int64_t> gBudget{0};

int64_t availableMemory() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    int64_t kb = 0;
    std::string unit;
    // Takes the text as name, number and unit in turn. MemAvailable stands near the top, among
    // lines that have all three.
    while (in >> key >> kb >> unit)
        if (key == "MemAvailable:") return kb * 1024;
    // Without that entry, half of the physical memory stands in for what is free, and 1 GiB if
    // even that is unknown.
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0) return int64_t{pages} * page / 2;
    return int64_t{1} << 30;
}

// A file read through its descriptor. The decoders pull their bytes through readData, so a
// raised cancel flag stops a decode at its next read.
class FdDevice : public QIODevice {
public:
    // Takes over fd and closes it on destruction. A null cancel means the reads cannot be stopped.
    FdDevice(int fd, const std::atomic<bool>* cancel) : fd_(fd), cancel_(cancel) {}
    ~FdDevice() override { ::close(fd_); }
    bool isSequential() const override { return false; }
    qint64 size() const override {
        struct stat st {};
        return ::fstat(fd_, &st) == 0 ? st.st_size : 0;
    }
    bool seek(qint64 pos) override {
        // QIODevice keeps a position of its own, so it and the descriptor's offset have to move
        // together, or readData would deliver bytes from the wrong place.
        if (!QIODevice::seek(pos)) return false;
        return ::lseek(fd_, pos, SEEK_SET) == pos;
    }

protected:
    qint64 readData(char* data, qint64 max) override {
        if (cancel_ && cancel_->load(std::memory_order_relaxed)) return -1;
        ssize_t n;
        do {
            n = ::read(fd_, data, static_cast<size_t>(max));
        } while (n < 0 && errno == EINTR);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    int fd_;
    const std::atomic<bool>* cancel_;
};

DecodeResult failed(DecodeStatus status, std::string reason) {
    DecodeResult r;
    r.status = status;
    r.reason = std::move(reason);
    return r;
}

std::string tooLarge(QSize s) {
    return msg("image-too-large", "Image too large: {width} x {height}",
               {{"width", std::to_string(s.width())}, {"height", std::to_string(s.height())}});
}

std::string cannotReadImage(const QString& why) {
    return msg("cannot-read-image", "Cannot read image: {reason}", {{"reason", why.toStdString()}});
}

// The reader's format for a file's extension; empty when no installed reader has that name.
QByteArray formatByName(std::string_view path) {
    std::string_view ext = pathparts::extensionOf(path);
    if (!hasImageReader(ext)) return {};
    ext.remove_prefix(1);
    return QByteArray(ext.data(), qsizetype(ext.size())).toLower();
}

// One kind under its two names.
QByteArray kindOf(QByteArray format) {
    if (format == "jpg") return "jpeg";
    if (format == "tif") return "tiff";
    return format;
}

// Qt's readers pick a handler by the content first, and a few kinds are told apart by a weak
// sniff: a typical TGA ("00 00 02 00 ...") passes for an icon, which the icon reader then
// fails to read. So when the extension names another kind whose reader takes the content
// too, the name decides; a picture under a wrong name still goes by its content.
bool readableAsNamed(QImageReader& reader, QIODevice& device, std::string_view path) {
    const bool sniffed = reader.canRead();
    const QByteArray named = formatByName(path);
    if (named.isEmpty() || (sniffed && kindOf(reader.format()) == kindOf(named))) return sniffed;
    if (!device.seek(0)) return sniffed;
    reader.setDevice(&device);  // drops the handler the sniff chose
    reader.setFormat(named);
    reader.setDecideFormatFromContent(false);
    const bool asNamed = reader.canRead();
    if (asNamed || !sniffed) return asNamed;
    // Not that kind after all: back to what the content said.
    if (!device.seek(0)) return false;
    reader.setDevice(&device);
    reader.setFormat(QByteArray());
    reader.setDecideFormatFromContent(true);
    return reader.canRead();
}

// A GIF's canvas, from its header. Qt's reader sizes a GIF by its first frame, though every
// frame it decodes is the whole canvas: a 1x1 frame on a 3000x3000 canvas reads as 1x1.
std::optional<QSize> gifCanvas(int fd) {
    unsigned char head[10];
    if (::pread(fd, head, sizeof head, 0) != ssize_t(sizeof head)) return std::nullopt;
    if (std::memcmp(head, "GIF8", 4) != 0) return std::nullopt;
    const int w = head[6] | (head[7] << 8), h = head[8] | (head[9] << 8);
    if (w == 0 || h == 0) return std::nullopt;
    return QSize(w, h);
}

}  // namespace

bool hasImageReader(std::string_view extension) {
    // The plugins are looked for once; a plugin installed later counts after a restart.
    static const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    // The dot and the case do not count: ".JPG" is looked up as "jpg".
    if (extension.starts_with('.')) extension.remove_prefix(1);
    const QByteArray wanted = QByteArray(extension.data(), qsizetype(extension.size())).toLower();
    return !wanted.isEmpty() && formats.contains(wanted);
}

int64_t imageByteBudget() {
    int64_t b = gBudget.load();
    if (b == 0) {
        applyImageBudgetFromMemory();
        b = gBudget.load();
    }
    return b;
}

void setImageByteBudget(int64_t bytes) {
    gBudget.store(bytes);
    // Qt takes its own limit in whole megabytes, so 3 GiB becomes 3072. The lower bound of 1
    // matters because Qt reads 0 as no limit at all.
    const int64_t mb = std::clamp<int64_t>(bytes >> 20, 1, std::numeric_limits<int>::max());
    QImageReader::setAllocationLimit(static_cast<int>(mb));
}

// With 12 GiB available the budget is 4 GiB, and Qt's limit 4096 MB.
void applyImageBudgetFromMemory() { setImageByteBudget(availableMemory() / 3); }

bool fitsImageBudget(int64_t width, int64_t height) {
    // A size without area needs no pixels, so it passes here and is left for the caller to deal
    // with.
    if (width <= 0 || height <= 0) return true;
    if (width > (int64_t{1} << 31) || height > (int64_t{1} << 31)) return false;
    // Counted at four bytes a pixel: 10000 x 8000 needs 320,000,000 bytes.
    return width * height * 4 <= imageByteBudget();
}

// Finds the smallest m/8 scale of the picture that still covers fit, so the resampler only has to
// shrink. For 4000 x 3000 and a fit of 900 x 600, m = 1 gives 500 x 375, too small; m = 2 gives
// 1000 x 750, where f is 4 and ceil(8 / 4) is 2 again, so that size is returned. If no m below 8
// passes both tests, the full size is used.
QSize jpegDecodeSize(QSize full, QSize fit) {
    const int64_t W = full.width(), H = full.height();
    if (W <= 0 || H <= 0 || fit.isEmpty()) return full;
    for (int m = 1; m < 8; ++m) {
        const int rw = static_cast<int>((W * m + 7) / 8), rh = static_cast<int>((H * m + 7) / 8);
        if (rw < fit.width() || rh < fit.height()) continue;
        // Qt's reader turns the asked size back into a scale factor this way; it must land
        // on the same m, or the reader rescales the decoded picture once more itself.
        const double f = std::min(double(W) / rw, double(H) / rh);
        if (std::clamp(static_cast<int>(std::ceil(8 / f)), 1, 8) == m) return QSize(rw, rh);
    }
    return full;
}

DecodeResult ImageDecoder::decode(const std::string& path, QSize surface, QImage& image,
                                  const std::atomic<bool>* cancel, QRect clip, ImageFit fitRule) {
    // A named pipe, a device or a socket with an image's name is refused before any read,
    // so a silent writer cannot hold the decoder.
    int fd = -1;
    if (const int err = openRegularFile(path, fd)) {
        if (err == ENOENT || err == ENOTDIR)
            return failed(DecodeStatus::Missing, msg("no-such-file", "No such file"));
        return failed(DecodeStatus::Unreadable,
                      msg("cannot-open-image", "Cannot open image: {reason}",
                          {{"reason", fileErrorText(err)}}));
    }
    FdDevice device(fd, cancel);
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    if (!readableAsNamed(reader, device, path)) {
        // Said apart from a broken file: the user can install a reader for the kind.
        const std::string_view ext = pathparts::extensionOf(path);
        if (!ext.empty() && !hasImageReader(ext))
            return failed(
                DecodeStatus::NoReader,
                msg("no-image-reader", "{name}: this system has no reader for {ext} images",
                    {{"name", std::string(pathparts::nameOf(path))}, {"ext", std::string(ext)}}));
        return failed(DecodeStatus::Corrupt, cannotReadImage(reader.errorString()));
    }

    // The header's size, checked before a single pixel is allocated.
    QSize raw = reader.size();
    if (reader.format() == "gif")
        if (const std::optional<QSize> canvas = gifCanvas(fd)) raw = *canvas;
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    DecodeResult r;
    if (raw.isValid()) {
        if (!fitsImageBudget(raw.width(), raw.height()))
            return failed(DecodeStatus::TooLarge, tooLarge(raw));
        r.shown = turned ? raw.transposed() : raw;
        if (!clip.isEmpty()) {
            // Qt's JPEG reader skips the rows above the clip and stops below it; the others
            // decode everything and cut afterwards, which would save nothing.
            if (reader.format() != "jpeg" ||
                reader.transformation() != QImageIOHandler::TransformationNone)
                return failed(DecodeStatus::Unclipped, {});
            clip = clip.intersected(QRect(QPoint(0, 0), raw));
            if (clip.isEmpty()) return failed(DecodeStatus::Unclipped, {});
            reader.setClipRect(clip);
        } else if (!surface.isEmpty() && reader.format() == "jpeg") {
            const QSize fit = fitImage(r.shown.width(), r.shown.height(), surface.width(),
                                       surface.height(), fitRule)
                                  .size();
            const QSize ask = jpegDecodeSize(raw, turned ? fit.transposed() : fit);
            if (ask != raw) reader.setScaledSize(ask);
        }
    }
    if (!clip.isEmpty() && !raw.isValid()) return failed(DecodeStatus::Unclipped, {});
    if (!reader.read(&image)) {
        if (cancel && cancel->load()) return failed(DecodeStatus::Cancelled, {});
        if (!raw.isValid() || reader.error() == QImageReader::InvalidDataError)
            return failed(DecodeStatus::Corrupt, cannotReadImage(reader.errorString()));
        return failed(DecodeStatus::TooLarge, tooLarge(raw));
    }
    if (cancel && cancel->load()) return failed(DecodeStatus::Cancelled, {});
    // A GIF decodes to its canvas, whatever its header and frames say.
    if (!raw.isValid() || reader.format() == "gif") r.shown = image.size();
    // Asked after the first frame: a GIF counts its frames by a pass over the file.
    r.animated = reader.supportsAnimation() && reader.imageCount() > 1;
    r.status = DecodeStatus::Ok;
    return r;
}

DecodeResult ImageDecoder::decodeFull(const std::string& path, QImage& image,
                                      const std::atomic<bool>* cancel) {
    // An empty surface asks for no reduction, so the picture comes in its full size.
    DecodeResult r = decode(path, {}, image, cancel);
    if (r.ok()) image = flattenOnto(std::move(image), qRgb(255, 255, 255));
    return r;
}

DecodeResult ImageDecoder::decodeFit(const std::string& path, QSize surface, QRgb background,
                                     QImage& out, const std::atomic<bool>* cancel, int turns,
                                     ImageFit fitRule) {
    // A quarter turn fits the other side: the decoder is asked for the turned fit.
    const bool across = turns % 2 != 0;
    DecodeResult r =
        decode(path, across ? surface.transposed() : surface, buffer_, cancel, {}, fitRule);
    if (!r.ok()) return r;
    if (turns % 4 != 0) {
        buffer_ = turnImage(buffer_, turns);
        r.shown = turnedSize(r.shown, turns);
    }
    const QSize fit =
        fitImage(r.shown.width(), r.shown.height(), surface.width(), surface.height(), fitRule)
            .size();
    if (fit.isEmpty()) {
        out = QImage();
        return r;
    }
    bool done;
    {
        const QImage flat = flattenOnto(buffer_, background);
        done = resampler_.resample(flat, fit, out, cancel);
    }
    if (done) return r;
    if (cancel && cancel->load()) return failed(DecodeStatus::Cancelled, {});
    return failed(DecodeStatus::TooLarge, tooLarge(fit));
}

// The device is held through its base: Open is a member of a class with linkage, and a
// member of this file's own FdDevice type would give it one it cannot have.
struct FrameReader::Open {
    Open(int fd, const std::atomic<bool>* cancel) : device(std::make_unique<FdDevice>(fd, cancel)) {
        device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        reader.setDevice(device.get());
        reader.setAutoTransform(true);
    }
    std::unique_ptr<QIODevice> device;
    QImageReader reader;
};

FrameReader::FrameReader(const std::string& path, const std::atomic<bool>* cancel) {
    int fd = -1;
    if (const int err = openRegularFile(path, fd)) {
        failure_ = msg("cannot-open-image", "Cannot open image: {reason}",
                       {{"reason", fileErrorText(err)}});
        return;
    }
    open_ = std::make_unique<Open>(fd, cancel);
    if (!readableAsNamed(open_->reader, *open_->device, path)) {
        failure_ = cannotReadImage(open_->reader.errorString());
        open_.reset();
    } else if (const QSize raw = open_->reader.format() == "gif"
                                     ? gifCanvas(fd).value_or(open_->reader.size())
                                     : open_->reader.size();
               raw.isValid() && !fitsImageBudget(raw.width(), raw.height())) {
        failure_ = tooLarge(raw);
        open_.reset();
    }
}

FrameReader::~FrameReader() = default;

bool FrameReader::next(QImage& frame, int& delayMs) {
    if (!open_ || !open_->reader.canRead()) return false;
    if (!open_->reader.read(&frame)) return false;
    // Asked after the read, when Qt gives the time to wait before the following frame, which is
    // how long this one shows.
    delayMs = open_->reader.nextImageDelay();
    return true;
}

// A file that could not be opened counts as having no repeats.
int FrameReader::loopCount() const { return open_ ? open_->reader.loopCount() : 0; }
