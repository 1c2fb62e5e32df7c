#pragma once
// Whether a compositing manager runs on the X display, so that windows can be truly
// translucent. Without one, per-pixel alpha is approximated with a shape mask.
namespace Compositor {

// True when the screen's compositing-manager selection (_NET_WM_CM_S<n>) has an owner on the
// display named by $DISPLAY. False without a display.
bool running();

// Test seam: forces the answer (1 running, 0 not running) or restores the real check (-1).
void setOverride(int value);

} // namespace Compositor
