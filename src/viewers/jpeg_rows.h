#pragma once

#include <QImage>
#include <atomic>
#include <string>

#include "viewers/arriving_rows.h"

// A JPEG decoded straight into 32-bit RGB rows, telling as it goes how many rows are done, so
// the export can scale the top of a photo while the bottom is still being decoded. It takes
// only the plain case (three colour channels, no camera turn) and only a file libjpeg reads
// without a single complaint; those decode to the very pixels Qt's reader gives, which the
// export falls back to for everything else.
class JpegRows {
public:
    enum class Result { Decoded, NotTaken, Cancelled };

    JpegRows() = default;
    JpegRows(const JpegRows&) = delete;
    JpegRows& operator=(const JpegRows&) = delete;
    ~JpegRows();

    // Reads the file and its header. False: not a picture this reader takes (the caller
    // decodes it the usual way); then nothing else may be called.
    bool open(const std::string& path);
    QSize size() const { return size_; }
    // Decodes every row into the 32-bit RGB pixels at top, size() of them, stride bytes from
    // one row to the next (taken before other threads share the image: writing through a
    // QImage there would copy it). Rows are told as they arrive; an early end stops rows.
    Result decode(uchar* top, qsizetype stride, ArrivingRows& rows,
                  const std::atomic<bool>* cancel);

private:
    int fd_ = -1;
    QSize size_;
};
