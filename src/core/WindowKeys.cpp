#include "core/WindowKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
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
    // The window sees a key its focused control left unhandled as the event travels up to it.
    window->installEventFilter(new EscapeCloser(window, std::move(cancel)));
}
