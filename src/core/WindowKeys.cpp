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

QString LiteralCaption(const QString& text) {
    QString caption = text;
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return caption;
}

QString CaptionWithKey(const QString& text, QChar key) {
    qsizetype at = -1;
    for (qsizetype i = 0; i < text.size() && at < 0; ++i)
        if ((i == 0 || text[i - 1] == QLatin1Char(' ')) && text[i].toLower() == key.toLower()) at = i;
    if (at < 0) at = text.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0) return LiteralCaption(text);
    return LiteralCaption(text.left(at)) + QLatin1Char('&') + LiteralCaption(text.mid(at));
}

QString CaptionShownText(const QString& caption) {
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // A marker shows nothing; the character after it shows (a second "&" as itself).
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) ++i;
        shown += caption[i];
    }
    return shown;
}
