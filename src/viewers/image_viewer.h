#pragma once

#include <QDateTime>
#include <QRect>
#include <QSize>
#include <Qt>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The image viewer's rules apart from any widget: where a picture goes, which entry a step
// lands on, what a click means and what the caption says. The window only forwards events
// and paints what these return.

// How a picture meets the surface: always scaled to fit it, or only shrunk when it is larger,
// a smaller one drawn 1:1 as image viewers do (nsxiv, feh).
enum class ImageFit { Always, ShrinkOnly };

// The drawn rectangle of an iw x ih picture fitted into a width x height surface: scaled to
// the full height unless that is too wide, then to the full width; centred. With ShrinkOnly,
// a picture that fits on both sides keeps its size, centred. 64-bit, so a 100-megapixel
// photo in a 4K window does not overflow. Empty for an empty picture.
QRect fitImage(int64_t iw, int64_t ih, int width, int height, ImageFit fit = ImageFit::Always);

// True when a path names an image by its extension (from the last "." of the file name, dot
// included). A folder named holiday.png counts: the name decides, not the kind.
bool isImagePath(std::string_view path);

// The explorer as the stepping sees it: its entries and its one way to move the selection.
struct StepList {
    int count = 0;                     // entries, folders and files
    int selected = 0;                  // the selected entry
    std::function<bool(int)> isImage;  // entry i has an image name
    std::function<void(int)> select;   // select entry i and repaint the explorer
};

// Where a step in direction (+1 or -1) lands: the first image met going round from the
// selection, the selection itself last. Nothing with 2 entries or fewer, or no image at all.
std::optional<int> peekImage(const StepList& list, int direction);

// NextImage (+1) and PreviousImage (-1). Moves the selection onto the image found and returns
// true; without one the selection stays where it was (a full round ends where it started).
bool stepImage(StepList& list, int direction);

// RandomImage: up to count draws, each selecting a uniformly drawn entry; stops on the first
// image. After count misses it gives up, with the last miss selected, even when the folder
// holds images.
bool randomImage(StepList& list, const std::function<uint64_t()>& random);

// What a mouse press on the viewer does.
enum class ViewerAction { None, Close, Random, Previous, Next };
// Middle closes, right draws a random image, any other button closes in the top right
// 60 x 60 corner and otherwise steps back on the left half, forward on the right half.
ViewerAction viewerMouseDown(Qt::MouseButton button, int x, int y, int width);
// Turning the wheel away from the user steps back, towards the user forward.
ViewerAction viewerWheel(int delta);

// The close mark drawn at the top right.
inline constexpr const char* kCloseMark = "  X  ";

struct CaptionFacts {
    std::string path;  // the file shown; only its name is printed
    int width = 0;     // the picture as shown, after the camera's turn
    int height = 0;
    std::string sizeText;  // the file's size as the explorer prints it
    int64_t fileTime = 0;  // seconds since 1970
    int index = 0;         // entry shown, counted from 0
    int count = 0;         // entries in the list
};

// "  NAME    /    WxH    /    SIZE    /    yyyy.mm.dd  =  D days ago    /    I of N ", the date
// in local time and D the whole days between it and now.
std::string imageCaption(const CaptionFacts& facts, const QDateTime& now);

// A FileSize or FileTime text read as a 64-bit number; 0 when it is not one.
int64_t numberOrZero(std::string_view text);
