#pragma once
// Keys every window shares: Escape closes a window as its Cancel or Close button does.
#include <functional>

class QObject;
class QWidget;

// Escape pressed anywhere in `window` (and not taken by the control that has the focus, such as an
// open drop-down list or an edit in progress) runs `cancel`, or closes the window when none is given.
void CloseOnEscape(QWidget* window, std::function<void()> cancel = {});

// A window that sees key presses before its controls watches them with an application event
// filter; a key press travels from the focused control up to the window, so the filter is called
// once per control on the way. True for the first of those calls only: `receiver` is the control
// of `window` that has the focus, or the window itself when none of its controls has it.
bool IsFirstKeyReceiver(const QWidget* window, const QObject* receiver);
