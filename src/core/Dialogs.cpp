#include "core/Dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/AppCore.h"
#include "core/ScreenFit.h"
#include "core/SorvaneApplication.h"

namespace Dialogs {
namespace {

Handler& currentHandler() {
    static Handler handler;
    return handler;
}

// The widths a message box takes on its screen: its text wraps at `soft` when it is wider, and a
// text whose lines are longer still takes up to `hard`.
struct MessageWidths {
    int soft, hard;
};
MessageWidths messageWidths(const QRect& area) {
    const int screen = area.width();
    return {std::min(screen / 2, 500), screen <= 1024 ? screen : std::min(screen - 480, 1000)};
}

QRect screenArea(const QWidget* parent) {
    if (parent) return ScreenFit::availableArea(parent->window());
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

// Room that the frame, the margins, the icon's and the buttons' row leave the text of a box.
int boxChromeHeight(const QWidget* parent) {
    const QMargins frame = ScreenFit::frameMargins(parent ? parent->window() : nullptr);
    const int line = QFontMetrics(QApplication::font()).height();
    return frame.top() + frame.bottom() + 6 * line;
}

// The longest piece of the text that no line may break inside (a long address, a path).
int longestUnbreakable(const QFontMetrics& metrics, const QString& text) {
    return metrics.boundingRect(QRect(0, 0, 1, 1 << 24), Qt::TextWordWrap, text).width();
}

// Room that the frame, the margins and the icon leave the text of a box across its screen.
int boxTextWidthRoom(const Request& r, const QRect& area) {
    const QMargins frame = ScreenFit::frameMargins(r.parent ? r.parent->window() : nullptr);
    const QStyle* style = QApplication::style();
    const int icon = style->pixelMetric(QStyle::PM_MessageBoxIconSize);
    return area.width() - frame.left() - frame.right() - icon - 4 * style->pixelMetric(QStyle::PM_LayoutLeftMargin);
}

// Whether the plain message box shows the whole text on its screen: it grows with its text, and
// a text taller than the screen would leave it taller than the screen; a piece of text that no
// line can break inside, wider than the screen has room for, would make it wider than the screen.
bool textFitsAMessageBox(const Request& r) {
    const QRect area = screenArea(r.parent);
    const MessageWidths widths = messageWidths(area);
    const QFontMetrics metrics(QApplication::font());
    const QRect text = metrics.boundingRect(QRect(0, 0, widths.soft, 1 << 24), Qt::TextWordWrap, r.text);
    return text.height() + boxChromeHeight(r.parent) <= area.height() &&
           longestUnbreakable(metrics, r.text) <= boxTextWidthRoom(r, area);
}

// A message box for a text taller or wider than its screen allows: the icon, the text in a
// scrolled view and the buttons, the whole inside the screen. A piece of text no line can break
// inside that is wider than the view scrolls sideways (the text stays whole, to be read and copied). It answers as the plain message box does: the
// button pressed; Escape is its Cancel, else its No, else its OK.
class ScrolledMessageBox : public QDialog {
public:
    ScrolledMessageBox(const Request& r, QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
        : QDialog(r.parent) {
        setWindowTitle(r.title);
        auto* grid = new QGridLayout(this);
        int column = 0;
        QLabel* iconLabel = nullptr;
        if (icon != QMessageBox::NoIcon) {
            iconLabel = new QLabel(this);
            iconLabel->setObjectName(QStringLiteral("ScrolledMessageIcon"));
            const QStyle::StandardPixmap pictures[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxInformation,
                                                       QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
                                                       QStyle::SP_MessageBoxQuestion};
            const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
            iconLabel->setPixmap(style()->standardIcon(pictures[icon], nullptr, this).pixmap(side, side));
            grid->addWidget(iconLabel, 0, column++, Qt::AlignTop);
        }
        auto* text = new QLabel(r.text);
        text->setObjectName(QStringLiteral("ScrolledMessageText"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text_ = text;
        area_ = new QScrollArea(this);
        area_->setObjectName(QStringLiteral("ScrolledMessageArea"));
        area_->setWidgetResizable(true);
        area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The bar stays, so that the text keeps the width it was measured for: a bar that came and
        // went with the wrapping would change the width the text wraps at.
        area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area_->setFrameShape(QFrame::NoFrame);
        area_->setWidget(text);
        grid->addWidget(area_, 0, column);
        // The two kinds of standard buttons share their values: the answer is the plain box's.
        buttons_ = new QDialogButtonBox(QDialogButtonBox::StandardButtons(buttons.toInt()), this);
        grid->addWidget(buttons_, 1, 0, 1, column + 1);
        grid->setColumnStretch(column, 1);
        grid->setRowStretch(0, 1);
        connect(buttons_, &QDialogButtonBox::clicked, this,
                [this](QAbstractButton* b) { done(buttons_->standardButton(b)); });
        // The keys scroll the text (it has the focus first); Enter is OK's.
        if (QPushButton* ok = buttons_->button(QDialogButtonBox::Ok)) ok->setDefault(true);
        area_->setFocusPolicy(Qt::StrongFocus);
        area_->setFocus();
        sizeToScreen(r, iconLabel);
    }

    void reject() override {
        for (const QDialogButtonBox::StandardButton b : {QDialogButtonBox::Cancel, QDialogButtonBox::No, QDialogButtonBox::Ok})
            if (buttons_->button(b)) return done(b);
        QDialog::reject();
    }

private:
    // As wide as a message box would be (its lines at most as long as it would let them be), as
    // high as the text needs and the screen has room for.
    void sizeToScreen(const Request& r, const QLabel* icon) {
        const QRect area = screenArea(r.parent);
        const MessageWidths widths = messageWidths(area);
        const QFontMetrics metrics(text_->font());
        int longest = 0;
        for (const QString& line : r.text.split(QLatin1Char('\n')))
            longest = std::max(longest, metrics.horizontalAdvance(line));
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area_);
        const QMargins frame = ScreenFit::frameMargins(r.parent ? r.parent->window() : nullptr);
        // What the box takes beside and around the scrolled text: margins, the icon, the buttons.
        const auto* grid = static_cast<const QGridLayout*>(layout());
        const QMargins margins = grid->contentsMargins();
        const QSize around(margins.left() + margins.right() + bar +
                               (icon ? icon->sizeHint().width() + grid->horizontalSpacing() : 0),
                           margins.top() + margins.bottom() + grid->verticalSpacing() + buttons_->sizeHint().height());
        const int roomWidth = area.width() - frame.left() - frame.right() - around.width();
        const int textWidth = std::max(1, std::min(std::clamp(longest, widths.soft, widths.hard), roomWidth));
        // The box opens textWidth wide, but may be made narrower (the text wraps again): the frame
        // it was measured with is a guess until the window manager has framed it, and a wider real
        // frame must narrow the box rather than leave it too wide for the screen.
        area_->setMinimumWidth(std::min(textWidth, metrics.averageCharWidth() * 20) + bar);
        const int unbreakable = longestUnbreakable(metrics, text_->text());
        const bool sideways = unbreakable > textWidth;
        if (sideways) {
            text_->setMinimumWidth(unbreakable);
            area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        }
        const int roomHeight = area.height() - frame.top() - frame.bottom() - around.height() - (sideways ? bar : 0);
        const int textHeight = std::min(text_->heightForWidth(textWidth), std::max(metrics.height() * 3, roomHeight));
        resize(textWidth + around.width(), textHeight + around.height() + (sideways ? bar : 0));
    }

    QLabel* text_ = nullptr;
    QScrollArea* area_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

Reply showReal(const Request& r) {
    Reply reply;
    if (r.kind == Request::Prompt) {
        QPointer<QInputDialog> box = new QInputDialog(r.parent);
        box->setWindowTitle(r.title);
        box->setLabelText(r.text);
        box->setTextValue(r.value);
        box->setInputMode(QInputDialog::TextInput);
        // The answer is read before execAbove frees the box.
        QObject::connect(box.data(), &QInputDialog::textValueSelected, [&reply](const QString& v) { reply.value = v; });
        reply.answer = execAbove(box) == QDialog::Accepted ? IdOk : IdCancel;
        return reply;
    }
    if (r.kind == Request::OpenFile || r.kind == Request::SaveFile) {
        auto* box = new QFileDialog(r.parent, r.title, r.value, r.filter);
        if (r.kind == Request::SaveFile) {
            box->setAcceptMode(QFileDialog::AcceptSave);
        } else {
            box->setFileMode(QFileDialog::ExistingFile);
        }
        QObject::connect(box, &QFileDialog::fileSelected, [&reply](const QString& f) { reply.value = f; });
        execAbove(box);
        reply.answer = reply.value.isEmpty() ? IdCancel : IdOk;
        return reply;
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (r.icon) {
    case IconError: icon = QMessageBox::Critical; break;
    case IconQuestion: icon = QMessageBox::Question; break;
    case IconWarning: icon = QMessageBox::Warning; break;
    case IconInformation: icon = QMessageBox::Information; break;
    default: break;
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (r.buttons) {
    case OkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case YesNoCancel: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case YesNo: buttons = QMessageBox::Yes | QMessageBox::No; break;
    default: break;
    }
    QDialog* box = nullptr;
    if (textFitsAMessageBox(r)) {
        auto* plain = new QMessageBox(icon, r.title, r.text, buttons, r.parent);
        // A message's text can be selected and copied (an address to open by hand, a path).
        plain->setTextInteractionFlags(Qt::TextSelectableByMouse);
        box = plain;
    } else {
        box = new ScrolledMessageBox(r, icon, buttons);
    }
    switch (execAbove(box)) {
    case QMessageBox::Cancel: reply.answer = IdCancel; break;
    case QMessageBox::Yes: reply.answer = IdYes; break;
    case QMessageBox::No: reply.answer = IdNo; break;
    default: reply.answer = IdOk; break;
    }
    return reply;
}

std::function<void()>& beforeShow() {
    static std::function<void()> hook;
    return hook;
}

bool quitting() { return SorvaneApplication::quitPending() || ShuttingDown; }

QStringList& untold() {
    static QStringList messages;
    return messages;
}

Reply dispatch(Request r) {
    if (quitting()) {
        // No one is asked on the way out; what would have been said is not lost.
        if (r.kind == Request::Message) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(r.title), qPrintable(r.text));
            // What the shut-down itself reports (its saves) is kept to be told later.
            if (ShuttingDown && r.buttons == Ok && !untold().contains(r.text)) untold() << r.text;
        }
        return cancelReply(r);
    }
    if (beforeShow()) beforeShow()();
    r.parent = askingWindow(r.parent);
    const Handler& h = currentHandler();
    const Reply reply = h ? h(r) : showReal(r);
    // A quit that came while the box was open ended it: whatever it returned, nothing is done.
    return quitting() ? cancelReply(r) : reply;
}

} // namespace

QStringList takeUntoldMessages() { return std::exchange(untold(), {}); }

Reply cancelReply(const Request& r) {
    Reply reply;
    if (r.kind != Request::Message) {
        reply.answer = IdCancel;
        return reply;
    }
    switch (r.buttons) {
    case OkCancel:
    case YesNoCancel: reply.answer = IdCancel; break;
    case YesNo: reply.answer = IdNo; break;
    default: reply.answer = IdOk; break;
    }
    return reply;
}

QWidget* askingWindow(QWidget* parent) {
    if (parent) return parent->window();
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    if (MainFace.window && MainFace.window->isVisible()) return MainFace.window;
    return nullptr;
}

int execAbove(QDialog* dialog) {
    QPointer<QDialog> box = dialog;
    if (const QWidget* owner = box->parentWidget(); owner && owner->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const int result = box->exec();
    delete box.data(); // null when the box went with its parent
    return result;
}

int message(QWidget* parent, const QString& text, const QString& title, int buttons, int icon) {
    Request r;
    r.parent = parent;
    r.kind = Request::Message;
    r.title = title;
    r.text = text;
    r.buttons = buttons;
    r.icon = icon;
    return dispatch(r).answer;
}

bool prompt(QWidget* parent, const QString& title, const QString& label, QString& value) {
    Request r;
    r.parent = parent;
    r.kind = Request::Prompt;
    r.title = title;
    r.text = label;
    r.value = value;
    const Reply reply = dispatch(r);
    if (reply.answer != IdOk) return false;
    value = reply.value;
    return true;
}

int message(const QString& text, const QString& title, int buttons, int icon) {
    return message(static_cast<QWidget*>(nullptr), text, title, buttons, icon);
}

bool prompt(const QString& title, const QString& label, QString& value) {
    return prompt(static_cast<QWidget*>(nullptr), title, label, value);
}

bool chooseFile(Request::Kind mode, const QString& title, const QString& filter, QString& path) {
    return chooseFile(static_cast<QWidget*>(nullptr), mode, title, filter, path);
}

std::function<void()> setBeforeShowHook(std::function<void()> hook) {
    std::function<void()> previous = std::move(beforeShow());
    beforeShow() = std::move(hook);
    return previous;
}

bool chooseFile(QWidget* parent, Request::Kind mode, const QString& title, const QString& filter, QString& path) {
    Request r;
    r.parent = parent;
    r.kind = mode == Request::SaveFile ? Request::SaveFile : Request::OpenFile;
    r.title = title;
    r.value = path;
    r.filter = filter;
    const Reply reply = dispatch(r);
    if (reply.answer != IdOk || reply.value.isEmpty()) return false;
    path = reply.value;
    return true;
}

Handler setHandler(Handler handler) {
    Handler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

} // namespace Dialogs
