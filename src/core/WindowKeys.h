#pragma once
// Keys every window shares: Escape closes a window as its Cancel or Close button does.
#include <functional>

class QWidget;

// Escape pressed anywhere in `window` (and not taken by the control that has the focus, such as an
// open drop-down list or an edit in progress) runs `cancel`, or closes the window when none is given.
void CloseOnEscape(QWidget* window, std::function<void()> cancel = {});
