#pragma once
// Whether a mouse button is held down anywhere on the display. A window that the window manager
// moves or resizes learns of the drag only through its move and resize events; the end of the
// drag is the release of the button, which the window manager keeps for itself, so the program
// asks the X server for the pointer's button state instead.
#include <optional>

namespace PointerButtons {

// True while any of the pointer's buttons is down; no value without a display.
std::optional<bool> anyHeld();

// Test seam: forces the answer (1 held, 0 none held, -2 no display) or restores the real query (-1).
void setOverride(int value);

} // namespace PointerButtons
