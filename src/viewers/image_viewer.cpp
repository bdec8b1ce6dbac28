/*
 * Turns sizes, list positions and mouse input into plain answers for the window to act on.
 * Stepping looks ahead with peekImage(), then stepImage() moves the selection in a single select
 * call; randomImage() draws on its own. No state is kept between calls: the selection lives in the
 * caller's StepList.
 */
#include "viewers/image_viewer.h"

#include <charconv>
#include <cstdlib>

#include "base/path_parts.h"
#include "text/extension_match.h"
#include "text/text.h"

QRect fitImage(int64_t iw, int64_t ih, int width, int height, ImageFit fit) {
    if (iw <= 0 || ih <= 0 || width <= 0 || height <= 0) return {};
    const int64_t W = width, H = height;
    if (fit == ImageFit::ShrinkOnly && iw <= W && ih <= H)
        return QRect(static_cast<int>((W - iw) / 2), static_cast<int>((H - ih) / 2),
                     static_cast<int>(iw), static_cast<int>(ih));
    // Each side is worked out as if the other filled the surface, rounded down. A 4000 x 3000
    // picture in 1920 x 1080 gives wFull 1440, which fits: 1440 x 1080 at x 240. A 4000 x 1000 one
    // gives 4320, too wide, so hFull 480 is used, at y 300.
    const int64_t wFull = iw * H / ih;
    const int64_t hFull = ih * W / iw;
    int64_t dw = wFull, dh = H;
    if (W < wFull) {
        dw = W;
        dh = hFull;
    }
    return QRect(static_cast<int>((W - dw) / 2), static_cast<int>((H - dh) / 2),
                 static_cast<int>(dw), static_cast<int>(dh));
}

bool isImagePath(std::string_view path) {
    const std::string_view ext = pathparts::extensionOf(path);
    return matchesImageExtension(ext);
}

std::optional<int> peekImage(const StepList& list, int direction) {
    const int n = list.count;
    if (n <= 2 || !list.isImage) return std::nullopt;
    int at = list.selected;
    for (int k = 0; k < n; ++k) {
        // A remainder can be negative in C++, hence the added n: from entry 0 of 5, a step of -1
        // gives -1, then 4.
        at = ((at + direction) % n + n) % n;
        if (list.isImage(at)) return at;
    }
    return std::nullopt;
}

bool stepImage(StepList& list, int direction) {
    // Selecting only where the round stops leaves the explorer as selecting every entry
    // passed would, without repainting it once per entry.
    const std::optional<int> at = peekImage(list, direction);
    if (!at) return false;
    list.selected = *at;
    list.select(*at);
    return true;
}

bool randomImage(StepList& list, const std::function<uint64_t()>& random) {
    const int n = list.count;
    if (n <= 2) return false;
    int drawn = -1;
    // Draws may repeat, so count tries can miss an image that is there. Only the last draw reaches
    // select, not the misses before it.
    for (int k = 0; k < n; ++k) {
        drawn = static_cast<int>(random() % static_cast<uint64_t>(n));
        if (list.isImage(drawn)) {
            list.selected = drawn;
            list.select(drawn);
            return true;
        }
    }
    list.selected = drawn;
    list.select(drawn);
    return false;
}

ViewerAction viewerMouseDown(Qt::MouseButton button, int x, int y, int width) {
    if (button == Qt::MiddleButton) return ViewerAction::Close;
    if (button == Qt::RightButton) return ViewerAction::Random;
    // Tested before the halves, since the corner overlaps the right one. At width 1920 it begins
    // at x 1861.
    if (x > width - 60 && y < 60) return ViewerAction::Close;
    return x < width / 2 ? ViewerAction::Previous : ViewerAction::Next;
}

ViewerAction viewerWheel(int delta) {
    if (delta > 0) return ViewerAction::Previous;
    if (delta < 0) return ViewerAction::Next;
    return ViewerAction::None;
}

int64_t numberOrZero(std::string_view text) {
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be the number: "12 KB" gives 0, as does a value too large for 64 bits.
    if (ec != std::errc() || end != text.data() + text.size()) return 0;
    return v;
}

std::string imageCaption(const CaptionFacts& f, const QDateTime& now) {
    static constexpr std::string_view kSep = "    /    ";
    const std::string_view name = pathparts::nameOf(f.path);
    // A fileTime of 0 gets no special case and prints as the epoch's own date.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(f.fileTime);
    // Counted as the file list counts them, on the local clock.
    const int days = text::daysBetween(now, f.fileTime);
    std::string s = "  ";
    s += name;
    s += kSep;
    s += std::to_string(f.width) + "x" + std::to_string(f.height);
    s += kSep;
    s += f.sizeText;
    s += kSep;
    s += when.toString(QStringLiteral("yyyy.MM.dd")).toStdString();
    s += "  =  " + std::to_string(days) + " days ago";
    s += kSep;
    s += std::to_string(f.index + 1) + " of " + std::to_string(f.count) + " ";
    return s;
}
