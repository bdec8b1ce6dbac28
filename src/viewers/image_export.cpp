/*
 * Turns the typed answer of an export prompt into numbers, then makes a scaled JPEG or PNG copy of
 * an image beside it. An export first tries to decode and scale a JPEG at the same time; whatever
 * that route does not take is decoded whole, turned if asked, and then scaled. Both routes leave
 * their pixels in scaled_, which finish encodes through writeReplacing into a temporary file that
 * is renamed over the target. The exporter's buffers are overwritten by each export, so one
 * exporter must not run two at once.
 */
#include "viewers/image_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <random>
#include <vector>

#include "base/message.h"
#include "base/path_parts.h"
#include "io/own_temp_files.h"
#include "io/two_parts.h"
#include "viewers/image_turn.h"
#include "viewers/jpeg_rows.h"
#include "viewers/png_writer.h"

namespace {

// Spaces and tabs around a number are how people type a list; they never change it.
std::string_view trimmed(std::string_view s) {
    const size_t from = s.find_first_not_of(" \t");
    if (from == std::string_view::npos) return {};
    return s.substr(from, s.find_last_not_of(" \t") - from + 1);
}

// The whole trimmed text must be digits, with at most a leading minus: "50.5", "+50", an empty
// part and a number too big for int all give nullopt, which the callers replace by a default. "-5"
// does parse and is left to their range checks.
std::optional<int> wholeNumber(std::string_view s) {
    s = trimmed(s);
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

// The parts are views into the caller's text, which must outlive them. "50,80" and "50,80," both
// give two parts, while an empty text gives one empty part, so the result is never empty.
std::vector<std::string_view> commaParts(std::string_view text) {
    text = trimmed(text);
    std::vector<std::string_view> parts;
    size_t from = 0;
    for (;;) {
        const size_t comma = text.find(',', from);
        if (comma == std::string_view::npos) {
            // A final comma leaves an empty last part, which does not count.
            if (from < text.size() || parts.empty()) parts.push_back(text.substr(from));
            return parts;
        }
        parts.push_back(text.substr(from, comma - from));
        from = comma + 1;
    }
}

std::string cannotWrite(const std::string& why) {
    return msg("export-cannot-write", "Cannot write: {reason}", {{"reason", why}});
}

// What a throw caught on the way means to the user; called inside a catch block.
std::string thrownReason() {
    try {
        // Rethrows the exception being handled so that its type can be sorted here; without one in
        // flight this would end the program. bad_alloc has to come before std::exception, its
        // base.
        throw;
    } catch (const std::bad_alloc&) {
        return msg("export-too-large", "Image too large");
    } catch (const std::exception& e) {
        return cannotWrite(e.what());
    } catch (...) {
        return cannotWrite("?");
    }
}

// One write may take only some of the bytes, so the loop goes on from where the last one stopped,
// and a call interrupted by a signal is repeated. On false the caller reads errno, so nothing may
// come in between that changes it.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

ExportAnswer parseJpegAnswer(std::string_view text) {
    ExportAnswer a;
    const std::vector<std::string_view> parts = commaParts(text);
    // The kind is still Malformed here, so "50" or "50,80,90" is refused, while "x,80" has its two
    // parts and becomes 100 and 80.
    if (parts.size() != 2) return a;
    a.percent = wholeNumber(parts[0]).value_or(100);
    a.quality = wholeNumber(parts[1]).value_or(92);
    const bool inRange = a.percent >= 2 && a.percent <= 200 && a.quality >= 10 && a.quality <= 100;
    a.kind = inRange ? ExportAnswer::Kind::Ok : ExportAnswer::Kind::OutOfRange;
    return a;
}

// Never Malformed: text that is not a number, even "50,80", counts as 100.
ExportAnswer parsePngAnswer(std::string_view text) {
    ExportAnswer a;
    a.percent = wholeNumber(text).value_or(100);
    a.kind = a.percent >= 3 && a.percent <= 200 ? ExportAnswer::Kind::Ok
                                                : ExportAnswer::Kind::OutOfRange;
    return a;
}

std::string exportName(std::string_view path, ExportFormat format) {
    const std::string_view stem = path.substr(0, path.size() - pathparts::extensionOf(path).size());
    return std::string(stem) + (format == ExportFormat::Jpeg ? "-j1.jpg" : "-p1.png");
}

// The product is taken in 64 bits because side times percent can overflow an int. At 50 percent,
// side 5 gives 250, so q is 2 with r 50 and stays at the even 2; side 7 gives 350, so the odd 3
// goes up to 4. Side 1 at 2 percent gives 0 and is raised to 1.
int scaledSide(int side, int percent) {
    const int64_t num = int64_t{side} * percent;
    int64_t q = num / 100;
    const int64_t r = num % 100;
    if (r > 50 || (r == 50 && (q & 1))) ++q;
    return static_cast<int>(std::max<int64_t>(q, 1));
}

std::string writeReplacing(const std::string& target,
                           const std::function<std::string(int)>& write) {
    // Shared by all calls in the process, so that two exports running together draw different
    // counts.
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    std::random_device seed;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // Our own pattern, so a copy left by a killed export goes at the folder's next listing.
        temp = std::string(pathparts::folderWithSeparator(target)) +
               ownTempName(pathparts::nameOf(target), ::getpid(), counter.fetch_add(1) ^ seed());
        // 0666 less the umask: the copy gets the permissions any new file here would get.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL makes an existing name fail with EEXIST, and only that is worth another name; a
        // missing folder or a denied permission would fail each time.
        if (fd < 0 && errno != EEXIST) return cannotWrite(std::strerror(errno));
    }
    if (fd < 0) return msg("export-no-temp-name", "Cannot write: no free temporary name");
    std::string error;
    try {
        error = write(fd);
    } catch (...) {
        error = thrownReason();  // the descriptor is closed and the fresh file goes all the same
    }
    // The data must reach the disk before the rename, or a power cut could leave the target's name
    // on an incomplete file.
    if (error.empty() && ::fdatasync(fd) != 0) error = cannotWrite(std::strerror(errno));
    // close comes first in the condition so that it runs even after an earlier error; that first
    // error is the one kept.
    if (::close(fd) != 0 && error.empty()) error = cannotWrite(std::strerror(errno));
    // The temporary file is in the target's own folder, hence normally on the same file system,
    // where rename swaps the name in one step.
    if (error.empty() && ::rename(temp.c_str(), target.c_str()) != 0)
        error = cannotWrite(std::strerror(errno));
    if (!error.empty()) ::unlink(temp.c_str());
    return error;
}

ExportResult ImageExporter::scaleTo(ExportFormat format, const std::string& path, int percent,
                                    int quality, const std::atomic<bool>* cancel, int turns) {
    try {
        return scaleOrThrow(format, path, percent, quality, cancel, turns);
    } catch (...) {
        // The result begun in scaleOrThrow is lost with the throw, so it is built anew; its status
        // is Failed by default.
        ExportResult result;
        result.output = exportName(path, format);
        result.reason = thrownReason();
        return result;
    }
}

ExportResult ImageExporter::scaleOrThrow(ExportFormat format, const std::string& path, int percent,
                                         int quality, const std::atomic<bool>* cancel, int turns) {
    ExportResult result;
    result.output = exportName(path, format);
    auto cancelled = [&] { return cancel && cancel->load(); };
    struct stat st {};
    // Only a path that does not exist ends here. Other stat errors go on to the decoder, which
    // supplies the reason.
    if (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        result.status = ExportResult::Status::NoSource;
        return result;
    }
    switch (streamScaled(path, percent, cancel, turns)) {
        case Streamed::Scaled:
            return finish(format, std::move(result), quality, cancel);
        case Streamed::Cancelled:
            result.status = ExportResult::Status::Cancelled;
            return result;
        case Streamed::NotTaken:
            break;
    }
    // The file may have vanished since the stat, so Missing is answered again below.
    const DecodeResult read = decoder_.decodeFull(path, source_, cancel);
    if (read.status == DecodeStatus::Missing) {
        result.status = ExportResult::Status::NoSource;
        return result;
    }
    if (read.status == DecodeStatus::Cancelled || cancelled()) {
        result.status = ExportResult::Status::Cancelled;
        return result;
    }
    if (!read.ok()) {
        result.reason = read.reason;
        return result;
    }
    // Turned before the size is worked out, since an odd number of quarter turns swaps width and
    // height.
    if (normalTurns(turns) != 0) source_ = turnImage(source_, turns);
    const QSize size(scaledSide(source_.width(), percent), scaledSide(source_.height(), percent));
    // The source fitted the budget, but at 200 percent the copy has four times its pixels.
    if (!fitsImageBudget(size.width(), size.height())) {
        result.reason = msg(
            "export-too-large-size", "Image too large: {width} x {height}",
            {{"width", std::to_string(size.width())}, {"height", std::to_string(size.height())}});
        return result;
    }
    if (!scale(source_, size, scaled_, cancel, nullptr)) {
        result.status =
            cancelled() ? ExportResult::Status::Cancelled : ExportResult::Status::Failed;
        if (!cancelled()) result.reason = msg("export-too-large", "Image too large");
        return result;
    }
    return finish(format, std::move(result), quality, cancel);
}

ImageExporter::Streamed ImageExporter::streamScaled(const std::string& path, int percent,
                                                    const std::atomic<bool>* cancel, int turns) {
    // Scaling here follows the rows from the top as they are decoded, whereas a turned picture
    // needs the whole source first.
    if (normalTurns(turns) != 0) return Streamed::NotTaken;
    JpegRows jpeg;
    if (!jpeg.open(path)) return Streamed::NotTaken;
    const QSize size(scaledSide(jpeg.size().width(), percent),
                     scaledSide(jpeg.size().height(), percent));
    // Not reported here: the usual route meets the same limit and words the message.
    if (!fitsImageBudget(size.width(), size.height())) return Streamed::NotTaken;
    if (source_.size() != jpeg.size() || source_.format() != QImage::Format_RGB32)
        source_ = QImage(jpeg.size(), QImage::Format_RGB32);
    // QImage signals a failed allocation by a null image, not by a throw.
    if (source_.isNull()) return Streamed::NotTaken;
    // Taken while no other thread holds the image: a write through a shared QImage copies it.
    uchar* const top = source_.bits();
    const qsizetype stride = source_.bytesPerLine();
    ArrivingRows rows;
    JpegRows::Result decoded = JpegRows::Result::NotTaken;
    bool scaled = false;
    // The scaling follows the decode down the picture on another thread, each band waiting
    // for its rows (after it, without a thread to be had). A throw from either part goes on
    // only once both have ended; a decode that ends early stops the rows, so the scaling
    // never waits for rows that will not come.
    runTwoParts(
        [&] {
            try {
                decoded = jpeg.decode(top, stride, rows, cancel);
            } catch (...) {
                rows.stop();
                throw;
            }
        },
        [&] { scaled = scale(source_, size, scaled_, cancel, &rows); });
    // Cancelling is tested first, because it can also leave scaled false, and NotTaken would start
    // a second, full decode.
    if (decoded == JpegRows::Result::Cancelled || (cancel && cancel->load()))
        return Streamed::Cancelled;
    // A JPEG that breaks off half way is also NotTaken; the usual decoder then reads it afresh and
    // decides whether it is an error.
    return decoded == JpegRows::Result::Decoded && scaled ? Streamed::Scaled : Streamed::NotTaken;
}

ExportResult ImageExporter::finish(ExportFormat format, ExportResult result, int quality,
                                   const std::atomic<bool>* cancel) {
    auto cancelled = [&] { return cancel && cancel->load(); };
    const std::string error = writeReplacing(result.output, [&](int fd) -> std::string {
        if (format == ExportFormat::Png) {
            const std::string png = encodePng(scaled_, kExportPngLevel, cancel);
            // Any non-empty text makes writeReplacing drop the temporary file. This one is not
            // shown, as the flag is tested before the error below.
            if (png.empty())
                return cancelled() ? "cancelled"
                                   : msg("export-png-failed", "Cannot write: PNG encoder failed");
            return writeAll(fd, png.data(), png.size()) ? std::string()
                                                        : cannotWrite(std::strerror(errno));
        }
        QFile file;
        // The descriptor stays open when the QFile goes, because writeReplacing still has to sync
        // and close it.
        if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            return cannotWrite(file.errorString().toStdString());
        QImageWriter writer(&file, "jpeg");
        writer.setQuality(quality);
        writer.setProgressiveScanWrite(true);
        if (!writer.write(scaled_)) return cannotWrite(writer.errorString().toStdString());
        // QFile holds bytes in its own buffer; they must reach the descriptor before
        // writeReplacing syncs it, and a full disk may show only now.
        if (!file.flush()) return cannotWrite(file.errorString().toStdString());
        return {};
    });
    if (cancelled()) {
        result.status = ExportResult::Status::Cancelled;
        return result;
    }
    if (!error.empty()) {
        result.reason = error;
        return result;
    }
    result.status = ExportResult::Status::Written;
    return result;
}
