#pragma once
// Keys every window shares: Escape closes a window as its Cancel or Close button does.
#include <QString>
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

// Access keys. A control that reads them (a button, a check box, a radio button, a box's title, a
// tab, a menu entry) underlines the character after a single "&" and takes Alt with it, and shows
// "&&" as one "&"; a window title, a plain label and a message show "&" as it is. A text meant to
// be read as written goes onto such a control through `LiteralCaption`, never as it is: its "&"
// would underline the character after it ("A & B" would show "A _B").

// The caption that shows `text` as it is: each "&" doubled.
QString LiteralCaption(const QString& text);
// The caption that shows `text` with `key` as its access key: the letter where a word starts with
// it, else its first occurrence (case ignored); without it, no access key.
QString CaptionWithKey(const QString& text, QChar key);
// What a caption shows: its access-key markers taken out ("&&" shows "&", "&x" shows "x").
QString CaptionShownText(const QString& caption);
