#include "viewers/jpeg_rows.h"

#include <unistd.h>

#include <QFile>
#include <QImageReader>
#include <cerrno>
#include <csetjmp>
#include <cstdio>

#include "io/file_system.h"
#include "viewers/image_decoder.h"

// libjpeg's header wants size_t and FILE declared before it.
#include <jpeglib.h>
// After it: the message codes and the macros that raise them.
#include <jerror.h>

namespace {

// The file read through a buffer of our own: no copy of the whole file, whose pages would
// each cost a fault on their first touch.
struct JpegFdSource {
    jpeg_source_mgr mgr;
    int fd;
    JOCTET buffer[1 << 16];
};

void startJpegSource(j_decompress_ptr) {}

boolean fillJpegSource(j_decompress_ptr info) {
    auto* src = reinterpret_cast<JpegFdSource*>(info->src);
    ssize_t n;
    do {
        n = ::read(src->fd, src->buffer, sizeof src->buffer);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        // The file ended (or failed) early: a warning, which ends the decode here.
        WARNMS(info, JWRN_JPEG_EOF);
        static const JOCTET kEnd[2] = {0xff, JPEG_EOI};
        src->mgr.next_input_byte = kEnd;
        src->mgr.bytes_in_buffer = 2;
        return TRUE;
    }
    src->mgr.next_input_byte = src->buffer;
    src->mgr.bytes_in_buffer = static_cast<size_t>(n);
    return TRUE;
}

void skipJpegSource(j_decompress_ptr info, long count) {
    auto* src = reinterpret_cast<JpegFdSource*>(info->src);
    while (count > static_cast<long>(src->mgr.bytes_in_buffer)) {
        count -= static_cast<long>(src->mgr.bytes_in_buffer);
        fillJpegSource(info);
    }
    src->mgr.next_input_byte += count;
    src->mgr.bytes_in_buffer -= static_cast<size_t>(count);
}

void endJpegSource(j_decompress_ptr) {}

// Any error or warning ends the decode here: the usual reader then takes the file and says
// what is wrong with it in its own words.
struct JpegComplaint {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

[[noreturn]] void onJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegComplaint*>(info->err)->jump, 1);
}

void onJpegMessage(j_common_ptr info, int level) {
    if (level < 0) onJpegError(info);  // a warning: the data is damaged somewhere
}

void noJpegOutput(j_common_ptr) {}

// Kept apart from anything with a destructor, since a complaint jumps straight back here.
bool decodeJpegRows(int fd, QSize size, uchar* top, qsizetype stride, ArrivingRows& rows,
                    const std::atomic<bool>* cancel, bool& cancelled) {
    jpeg_decompress_struct info;
    JpegComplaint complaint;
    info.err = jpeg_std_error(&complaint.mgr);
    complaint.mgr.error_exit = onJpegError;
    complaint.mgr.emit_message = onJpegMessage;
    complaint.mgr.output_message = noJpegOutput;
    jpeg_create_decompress(&info);
    if (setjmp(complaint.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    auto* src = static_cast<JpegFdSource*>((*info.mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, sizeof(JpegFdSource)));
    src->fd = fd;
    src->mgr.init_source = startJpegSource;
    src->mgr.fill_input_buffer = fillJpegSource;
    src->mgr.skip_input_data = skipJpegSource;
    src->mgr.resync_to_restart = jpeg_resync_to_restart;
    src->mgr.term_source = endJpegSource;
    src->mgr.next_input_byte = nullptr;
    src->mgr.bytes_in_buffer = 0;
    info.src = &src->mgr;
    jpeg_read_header(&info, TRUE);
    // Qt's reader asks for RGB and widens it to 32 bits; BGRX is the same pixels already in
    // the order of a 32-bit RGB image in memory, with the fourth byte 0xff.
    if (info.num_components != 3 || info.out_color_space != JCS_RGB ||
        static_cast<int>(info.image_width) != size.width() ||
        static_cast<int>(info.image_height) != size.height()) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    JSAMPROW at[8];
    while (info.output_scanline < info.output_height) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            cancelled = true;
            jpeg_destroy_decompress(&info);
            return false;
        }
        const int y = static_cast<int>(info.output_scanline);
        const int n = std::min<int>(8, size.height() - y);
        for (int k = 0; k < n; ++k) at[k] = top + stride * (y + k);
        jpeg_read_scanlines(&info, at, static_cast<JDIMENSION>(n));
        rows.arrived(static_cast<int>(info.output_scanline));
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

JpegRows::~JpegRows() {
    if (fd_ >= 0) ::close(fd_);
}

bool JpegRows::open(const std::string& path) {
    if (openRegularFile(path, fd_) != 0) {
        fd_ = -1;
        return false;
    }
    // What Qt's reader makes of the header decides: its format, its camera turn, its size.
    {
        QFile file;
        if (!file.open(fd_, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return false;
        QImageReader reader(&file);
        reader.setAutoTransform(true);
        if (reader.format() != "jpeg" ||
            reader.transformation() != QImageIOHandler::TransformationNone)
            return false;
        size_ = reader.size();
    }
    return ::lseek(fd_, 0, SEEK_SET) == 0 && size_.isValid() && !size_.isEmpty() &&
           fitsImageBudget(size_.width(), size_.height());
}

JpegRows::Result JpegRows::decode(uchar* top, qsizetype stride, ArrivingRows& rows,
                                  const std::atomic<bool>* cancel) {
    bool cancelled = false;
    const bool ok = fd_ >= 0 && decodeJpegRows(fd_, size_, top, stride, rows, cancel, cancelled);
    if (!ok) rows.stop();
    return ok ? Result::Decoded : cancelled ? Result::Cancelled : Result::NotTaken;
}
