/*
 * Maps a key press to a viewer command through two switches. The Alt one runs first and returns
 * for every key, so no letter with Alt falls through to its plain meaning. No state is kept here:
 * the caller says whether the view is zoomed, and that decides only the panning keys.
 */
#include "viewers/viewer_keys.h"

#include <Qt>

ViewerKey viewerKey(int key, bool alt, bool zoomed) {
    if (alt) {
        switch (key) {
            case Qt::Key_S:
                return ViewerKey::SaveTurn;
            case Qt::Key_U:
                return ViewerKey::Undo;
            default:
                return ViewerKey::None;
        }
    }
    // Panning has nothing to move in the fitted view, and the keys stay idle there.
    auto pan = [zoomed](ViewerKey k) { return zoomed ? k : ViewerKey::None; };
    switch (key) {
        case Qt::Key_Z:
            return ViewerKey::ToggleZoom;
        // Some layouts type plus as Shift with the equals key, so both codes zoom in.
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            return ViewerKey::ZoomIn;
        case Qt::Key_Minus:
            return ViewerKey::ZoomOut;
        case Qt::Key_Left:
        case Qt::Key_A:
            return pan(ViewerKey::PanLeft);
        case Qt::Key_Right:
        case Qt::Key_D:
            return pan(ViewerKey::PanRight);
        case Qt::Key_W:
            return pan(ViewerKey::PanUp);
        // Alt+S has already returned above.
        case Qt::Key_S:
            return pan(ViewerKey::PanDown);
        case Qt::Key_L:
            return ViewerKey::TurnLeft;
        case Qt::Key_R:
            return ViewerKey::TurnRight;
        case Qt::Key_Delete:
            return ViewerKey::Delete;
        case Qt::Key_Space:
            return ViewerKey::PlayPause;
        case Qt::Key_Period:
            return ViewerKey::NextFrame;
        default:
            return ViewerKey::None;
    }
}
