// The image viewer's changes to the picture on show: quarter turns of the view (kept for the
// session), the turn written into a JPEG's orientation tag, and what follows a delete.
#include "app/image_viewer_pane.h"
#include "base/message.h"
#include "base/path_parts.h"
#include "viewers/exif_orientation.h"
#include "viewers/image_turn.h"
#include "viewers/image_viewer.h"

bool ImageViewerPane::armDelete(const std::string& path) {
    if (armedDelete_ == path) {
        armedDelete_.clear();
        return true;
    }
    armedDelete_ = path;
    return false;
}

bool ImageViewerPane::showFirstImageFrom(int index) {
    const int n = folder_.files.count();
    for (int k = 0; k < n; ++k) {
        const int i = ((index + k) % n + n) % n;
        if (!isImagePath(folder_.files.entry(i).path)) continue;
        folder_.selectEntry(i);
        OpenImageViewer(folder_.filesSelected);
        return true;
    }
    return false;
}

void ImageViewerPane::turnBy(int quarters) {
    if (!shown_ || !shown_->picture.isValid() || shown_->picture.isEmpty()) return;
    const std::string path = shown_->path;
    const int turns = normalTurns(turnsOf(path) + quarters);
    if (turns == 0)
        turns_.erase(path);
    else
        turns_[path] = turns;
    // Fitted anew, turned: the other side may now be the one that limits.
    ShowImage(path, ImageViewer->pixelWidth(), ImageViewer->pixelHeight());
}

void ImageViewerPane::saveTurn() {
    if (!shown_) return;
    const std::string path = shown_->path;
    const int turns = turnsOf(path);
    const std::string name(pathparts::nameOf(path));
    if (turns == 0) {
        notice(msg("viewer-not-turned", "Not turned: nothing to save"));
        return;
    }
    const std::string why = writeTurnIntoJpeg(path, turns);
    if (!why.empty()) {
        notice(msg("viewer-turn-not-saved", "{reason}: {name} is unchanged",
                   {{"reason", why}, {"name", name}}));
        return;
    }
    // The file turns the picture itself now; the view shows it as the file says.
    turns_.erase(path);
    afterNotice_ = msg("viewer-turn-saved", "Turn saved in {name}", {{"name", name}});
    ShowImage(path, ImageViewer->pixelWidth(), ImageViewer->pixelHeight());
}
