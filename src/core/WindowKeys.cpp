#include "core/WindowKeys.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

namespace {

class EscapeCloser : public QObject {
public:
    EscapeCloser(QWidget* window, std::function<void()> cancel)
        : QObject(window), window_(window), cancel_(std::move(cancel)) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        if (cancel_) cancel_();
        else if (window_) window_->close();
        return true;
    }

private:
    QPointer<QWidget> window_;
    std::function<void()> cancel_;
};

} // namespace

void CloseOnEscape(QWidget* window, std::function<void()> cancel) {
    if (!window) return;
    // Escape as a shortcut of the window, whichever of its controls has the focus (a list or a
    // text box may take the key press itself); and, where a control claims Escape for its own
    // use and then leaves the key unhandled, the window sees it as the event travels up.
    auto* closer = new EscapeCloser(window, cancel);
    window->installEventFilter(closer);
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, [w = QPointer<QWidget>(window), cancel] {
        if (cancel) cancel();
        else if (w) w->close();
    });
}

bool IsFirstKeyReceiver(const QWidget* window, const QObject* receiver) {
    if (!window || !receiver || !receiver->isWidgetType()) return false;
    if (static_cast<const QWidget*>(receiver)->window() != window) return false;
    const QWidget* focus = QApplication::focusWidget();
    return receiver == (focus && focus->window() == window ? focus : window);
}
