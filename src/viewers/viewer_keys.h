#pragma once

// The image viewer's own keys, looked up only while the viewer is the topmost thing shown.
// Each is a key the window's key table leaves without work there, so none takes a command
// away; the window lets the viewer's keys go no further than the viewer.
enum class ViewerKey {
    None,
    ToggleZoom,  // Z: fitted <-> 1:1 around the pointer
    ZoomIn,      // + or =
    ZoomOut,     // -
    PanLeft,     // Left or A, while zoomed: the view moves left over the picture
    PanRight,    // Right or D
    PanUp,       // W
    PanDown,     // S
    TurnLeft,    // L: a quarter turn counter-clockwise
    TurnRight,   // R: a quarter turn clockwise
    SaveTurn,    // Alt+S: the turn into the JPEG's orientation tag
    Delete,      // Delete: the picture to the trash
    Undo,        // Alt+U: the latest file operation, the viewer's delete included
    PlayPause,   // Space: an animation pauses or plays on
    NextFrame,   // . (period): an animation's next frame, paused
};

// key is a Qt::Key value. Letters without Alt only: with Alt they are the window's commands.
ViewerKey viewerKey(int key, bool alt, bool zoomed);
