#pragma once
// Every message box and text prompt of the program goes through these functions. Without a
// handler they show real Qt dialogs; tests install a handler that answers from a script, so no
// test ever blocks on a modal box.
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

namespace Dialogs {

// Button sets, icons and answers keep the values of the classic message-box API.
enum Buttons { Ok = 0, OkCancel = 1, YesNoCancel = 3, YesNo = 4 };
enum Icon { NoIcon = 0, IconError = 0x10, IconQuestion = 0x20, IconWarning = 0x30, IconInformation = 0x40 };
enum Answer { IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7 };

struct Request {
    enum Kind { Message, Prompt, OpenFile, SaveFile } kind = Message;
    QString title;
    QString text;
    int buttons = Ok;
    int icon = NoIcon;
    QString value;  // a prompt's initial text, a file chooser's initial path
    QString filter; // a file chooser's name filter ("XML files (*.xml)")
    // The window that asks: the box is its child and shows above it. A box asked for without a
    // window belongs to the window the user is in (see askingWindow).
    QWidget* parent = nullptr;
};

struct Reply {
    int answer = IdOk;   // for a prompt: IdOk or IdCancel
    QString value;       // a prompt's answer, a file chooser's chosen path
};

using Handler = std::function<Reply(const Request&)>;

// The answer the box's Cancel (or Escape) gives.
Reply cancelReply(const Request& request);

// While the program is quitting (a quit is pending or the shut-down runs) nothing is asked: a box
// is not shown (a message's text goes to the standard error instead) and the answer is the one
// its Cancel would give, the same as for a box that the quit ended while it was open: IdCancel
// where the box has Cancel, IdNo for Yes/No, IdOk for a plain message; a prompt or a file choice
// is cancelled.

// Every box belongs to a window: a window asking passes itself (or any widget of it) as `parent`;
// the forms without one are for code outside windows (see askingWindow).

// Shows a message box; returns the answer (IdOk, IdCancel, IdYes, IdNo).
int message(QWidget* parent, const QString& text, const QString& title, int buttons = Ok, int icon = NoIcon);
int message(const QString& text, const QString& title, int buttons = Ok, int icon = NoIcon);
// Asks for a line of text; returns false when the user cancelled. `value` holds the initial
// text on entry and the answer on return.
bool prompt(QWidget* parent, const QString& title, const QString& label, QString& value);
bool prompt(const QString& title, const QString& label, QString& value);

// Asks for a file to read (OpenFile) or to write (SaveFile); returns false when the user
// cancelled or chose nothing. `path` holds the initial path on entry and the choice on return.
bool chooseFile(QWidget* parent, Request::Kind mode, const QString& title, const QString& filter, QString& path);
bool chooseFile(Request::Kind mode, const QString& title, const QString& filter, QString& path);

// The window a box belongs to: the window of `parent` when one is given; otherwise the window the
// user is in (the open modal window, else the active one), else the main window while it is shown.
QWidget* askingWindow(QWidget* parent);

// Runs `dialog`, made with its asking window as parent, modally above that window (a window kept
// on top keeps its boxes on top too), and frees it. Returns its result; QDialog::Rejected when it
// went with its parent meanwhile.
int execAbove(QDialog* dialog);

// The plain messages (an OK alone) that the shut-down reported and that were not shown because the
// program was ending, in the order they came; they are forgotten here. What the end had to say (a
// save that failed) is told at the next start.
QStringList takeUntoldMessages();

// Replaces the handler (an empty one restores the real dialogs); returns the previous one.
Handler setHandler(Handler handler);

// Runs before every dialog, real or scripted: start-up uses it to take the splash out of the
// way, so that no window ever covers a question. Returns the previous hook.
std::function<void()> setBeforeShowHook(std::function<void()> hook);

} // namespace Dialogs
