#include "core/ScreenFit.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QEvent>
#include <QFont>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <QVariant>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <cstdlib>

namespace ScreenFit {
namespace {

const char* const kWrapped = "sorvaneScreenFitWrapped";
const char* const kOwnSize = "sorvaneScreenFitOwnSize";       // the size before the screen forced a smaller one
const char* const kFittedSize = "sorvaneScreenFitFittedSize"; // the size the fit gave then
const char* const kOwnPos = "sorvaneScreenFitOwnPos";         // the inside's place before the screen moved it
const char* const kFittedPos = "sorvaneScreenFitFittedPos";   // the place the fit gave it then
const char* const kFrameUnchecked = "sorvaneScreenFitFrameUnchecked"; // fitted with a guessed frame
const char* const kKeepInView = "sorvaneScreenFitKeepInView";
const char* const kRefitPending = "sorvaneScreenFitRefitPending"; // a page was shown: widen once laid out
const char* const kFrameAt = "sorvaneScreenFitFrameAt"; // where the frame's top-left is to stand once framed

bool isFixed(const QWidget* w) {
    return w->minimumSize() == w->maximumSize();
}

bool isFittedKind(const QWidget* w) {
    if (!w || !w->isWindow()) return false;
    const Qt::WindowType type = w->windowType();
    // A parentless plain widget is a window too.
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Widget) return false;
    if (w->windowFlags().testFlag(Qt::FramelessWindowHint)) return false;
    return !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

// Moves a top-level window's inside to `inside` on the screen. QWidget::move places the inside at
// the point given plus the frame Qt has on record, which is none until Qt knows the frame and may
// lag behind the real one: that record is taken off again.
void moveInsideTo(QWidget* w, QPoint inside) {
    w->move(inside - (w->geometry().topLeft() - w->pos()));
}

// The buttons that end the window: its button boxes and the buttons marked by `keepInView`, in
// their order from left to right.
QList<QWidget*> endingButtons(QWidget* w) {
    QList<QWidget*> out;
    for (QWidget* c : w->findChildren<QWidget*>()) {
        if (c->isWindow()) continue;
        const bool box = qobject_cast<QDialogButtonBox*>(c) != nullptr;
        if (!box && !c->property(kKeepInView).toBool()) continue;
        // A marked button inside a button box goes with its box.
        bool inBox = false;
        for (QWidget* p = c->parentWidget(); p && p != w; p = p->parentWidget())
            inBox = inBox || qobject_cast<QDialogButtonBox*>(p) != nullptr;
        if (!inBox) out << c;
    }
    std::stable_sort(out.begin(), out.end(), [w](QWidget* a, QWidget* b) {
        return a->mapTo(w, QPoint(0, 0)).x() < b->mapTo(w, QPoint(0, 0)).x();
    });
    return out;
}

// Moves the window's content (its layout, or its directly placed children) into a scroll area
// that fills the window, so that the window itself may become smaller than that content. The
// buttons that end the window stand in a row below the scroll area, always in view.
// Returns the height that row takes.
int wrapInScrollArea(QWidget* w, QSize contentSize) {
    if (w->property(kWrapped).toBool()) return 0;
    w->setProperty(kWrapped, true);
    const QList<QWidget*> ending = endingButtons(w);
    const QList<QWidget*> children = w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QList<std::pair<QPointer<QWidget>, QFont>> styledFonts;
    for (QWidget* c : w->findChildren<QWidget*>())
        if (c->testAttribute(Qt::WA_StyleSheet) && !c->isWindow()) styledFonts.append({c, c->font()});
    // The scroll area and its content are the window's before anything moves into them: what
    // moves keeps the font and palette it inherits from the window.
    auto* area = new QScrollArea(w);
    area->setObjectName(QStringLiteral("ScreenFitScrollArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("ScreenFitContent"));
    area->setWidget(content);
    if (QLayout* layout = w->layout()) {
        content->setLayout(layout); // takes the layout and reparents the widgets it manages
    }
    for (QWidget* child : children) {
        if (child->isWindow() || child->parentWidget() != w) continue;
        const bool hidden = child->isHidden();
        const QRect place = child->geometry();
        child->setParent(content);
        child->setGeometry(place);
        child->setHidden(hidden);
    }
    // A moved widget with a style sheet of its own would take the application's font on the
    // move (so Qt resolves it), not the window's it was sized for: it keeps the one it had.
    for (auto& [styled, font] : styledFonts)
        if (styled && styled->font() != font) {
            font.setResolveMask(QFont::AllPropertiesResolved); // the whole font, nothing left to the application's
            styled->setFont(font);
        }
    content->setMinimumSize(contentSize);
    content->resize(contentSize);
    auto* outer = new QVBoxLayout(w);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(area);
    int footerHeight = 0;
    if (!ending.isEmpty()) {
        auto* footer = new QWidget;
        footer->setObjectName(QStringLiteral("ScreenFitEndingButtons"));
        auto* row = new QHBoxLayout(footer);
        row->setContentsMargins(6, 4, 6, 4);
        row->addStretch(1);
        for (QWidget* b : ending) {
            const bool hidden = b->isHidden();
            row->addWidget(b); // leaves the layout it was in
            b->setHidden(hidden);
        }
        outer->addWidget(footer);
        footerHeight = footer->sizeHint().height();
    }
    // Fixed sizes of the window go; the layout now asks only for the scroll area's minimum.
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return footerHeight;
}

// Whether scroll area `a` of window `w` is shown, or will be when its page is chosen: a page of a
// shown stacked widget (a tab widget's) that another page hides now is then laid out at the size of
// the page shown, so that the window takes, as it is shown, the width every one of its pages asks
// for, and keeps its size and place while the user chooses them.
bool shownOrOnAPage(const QScrollArea* a, const QWidget* w) {
    if (a->isVisibleTo(w)) return true;
    for (const QWidget* c = a; c && c != w; c = c->parentWidget()) {
        const auto* stack = qobject_cast<const QStackedWidget*>(c->parentWidget());
        if (!stack || stack->currentWidget() == c) continue;
        const QWidget* shown = stack->currentWidget();
        if (!stack->isVisibleTo(w) || !shown || (c != a && !a->isVisibleTo(c))) return false;
        auto* page = const_cast<QWidget*>(c);
        if (page->size() != shown->size()) page->resize(shown->size());
        if (page->layout()) page->layout()->activate();
        return true;
    }
    return false;
}

// How much wider the window would have to be for none of its own scroll areas (a page of its
// design, not the one the fit wraps a whole window in) to scroll sideways: the most any of them
// lacks, its vertical scroll bar included where its content is taller than it. 0: none lacks.
// With `preferred`, the width a page's content asks for (a page that can lay itself out narrower,
// as paired rows in one column, prefers its wider form), else the least it can do with.
int widthLacking(const QWidget* w, bool preferred) {
    int lacking = 0;
    for (const QScrollArea* a : w->findChildren<QScrollArea*>()) {
        const QWidget* content = a->widget();
        if (!content || a->objectName() == QLatin1String("ScreenFitScrollArea") || !shownOrOnAPage(a, w) ||
            a->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            continue;
        // A content that follows the area's size can be made as narrow as its own least width;
        // any other keeps its size.
        const QSize least = !a->widgetResizable() ? content->size()
                            : (preferred ? content->sizeHint() : content->minimumSizeHint()).expandedTo(content->minimumSize());
        const int height = a->widgetResizable() && content->hasHeightForWidth() ? content->heightForWidth(least.width())
                                                                                : least.height();
        const QSize view = a->maximumViewportSize();
        const bool barDown = a->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ||
                             (a->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && height > view.height());
        const int bar = barDown ? a->verticalScrollBar()->sizeHint().width() : 0;
        lacking = std::max(lacking, least.width() + bar - view.width());
    }
    return lacking;
}

class FitFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A page shown in a shown window (a tab or a page chosen): the window may have to widen
        // for it, once the page is laid out.
        if (event->type() == QEvent::Show && qobject_cast<QScrollArea*>(watched) &&
            !static_cast<QWidget*>(watched)->isWindow()) {
            QWidget* window = static_cast<QWidget*>(watched)->window();
            if (window->isVisible() && isFittedKind(window) && !window->property(kRefitPending).toBool()) {
                window->setProperty(kRefitPending, true);
                QTimer::singleShot(0, window, [window] {
                    window->setProperty(kRefitPending, false);
                    if (window->isVisible() && widthLacking(window, isFixed(window)) > 0) fitToScreen(window);
                });
            }
            return false;
        }
        // Shown, or brought back from minimised or maximised to a normal window (a window first
        // shown minimised is fitted when it is restored).
        const bool restored = event->type() == QEvent::WindowStateChange &&
                              (static_cast<QWindowStateChangeEvent*>(event)->oldState() &
                               (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
        if ((event->type() == QEvent::Show || restored) && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (!isFittedKind(w) || (restored && !w->isVisible())) return false;
            // A window that sizes itself once shown (a message box wraps its text to the screen
            // and fixes its size then) takes that size first: fitted before, its unwrapped text
            // would ask for more than the screen, and the box would end up scrolled.
            if (!restored) {
                QEvent request(QEvent::LayoutRequest);
                QCoreApplication::sendEvent(w, &request);
            }
            fitToScreen(w);
            // Until the window manager has framed it, the frame is a guess (a usual title bar):
            // once the real frame is known the window is checked again.
            w->setProperty(kFrameUnchecked, true);
            awaitFrame(w, 100);
            return false;
        }
        // The first sign that the window manager has framed the window (it moves or sizes it,
        // activates it, or the window is painted).
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
        case QEvent::UpdateRequest:
            // Only windows are awaited: child widgets' moves and sizes pass at the cost of one test.
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() &&
                watched->property(kFrameUnchecked).toBool())
                checkFrame(static_cast<QWidget*>(watched));
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Looks for the real frame every 50 ms while the window is shown, `tries` times at most (the
    // window manager need not move, size or activate a window it frames).
    static void awaitFrame(QWidget* w, int tries) {
        QTimer::singleShot(50, w, [w = QPointer<QWidget>(w), tries] {
            if (!w || !w->isVisible() || !w->property(kFrameUnchecked).toBool()) return;
            checkFrame(w);
            if (w->property(kFrameUnchecked).toBool() && tries > 1) awaitFrame(w, tries - 1);
        });
    }

    // The window's real frame, known now, lies inside the area, or the window is fitted again
    // with it (its place included, wherever the window manager or a placement put it). Done once
    // per showing: a window the user later drags partly off the screen stays where it is put.
    static void checkFrame(QWidget* w) {
        const QWindow* handle = w->windowHandle();
        if (!handle || !handle->isExposed() || handle->frameMargins().isNull() || frameGeometry(w).isEmpty()) return;
        w->setProperty(kFrameUnchecked, false);
        // A frame asked to stand at a place (placeFrameAt) is put there exactly, now that the
        // frame the window manager drew is known.
        if (const QVariant at = w->property(kFrameAt); at.isValid()) {
            w->setProperty(kFrameAt, QVariant());
            const QMargins m = frameMargins(w);
            if (frameGeometry(w).topLeft() != at.toPoint()) moveInsideTo(w, at.toPoint() + QPoint(m.left(), m.top()));
        }
        if (!isFittedKind(w)) return;
        // A window whose pages lack width was fitted with a guessed frame: it takes the room the
        // real frame leaves now, as it is shown, not when the user first chooses one of its pages.
        const QMargins m = frameMargins(w);
        const bool roomToWiden = widthLacking(w, isFixed(w)) > 0 &&
                                 w->width() < availableArea(w).width() - m.left() - m.right();
        if (availableArea(w).contains(frameGeometry(w)) && !roomToWiden) return;
        fitToScreen(w);
    }
};

QPointer<FitFilter> installedFilter;

} // namespace

QRect availableArea(const QWidget* window) {
    QScreen* screen = nullptr;
    if (window) {
        screen = QGuiApplication::screenAt(window->geometry().center());
        if (!screen) screen = window->screen();
    }
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

QRect frameGeometry(const QWidget* window) {
    if (!window) return {};
    if (const QWindow* handle = window->windowHandle();
        handle && handle->isVisible() && !handle->frameMargins().isNull())
        return handle->frameGeometry();
    return window->frameGeometry();
}

QMargins frameMargins(const QWidget* window) {
    // The window's own frame once drawn; before that, its owner's (the same window manager draws
    // the frames of a window and of its dialogs alike).
    const QWidget* owner = window && window->parentWidget() ? window->parentWidget()->window() : nullptr;
    for (const QWidget* w : {window, owner}) {
        if (!w) continue;
        if (const QWindow* handle = w->windowHandle(); handle && handle->isVisible()) {
            const QMargins m = handle->frameMargins();
            if (!m.isNull()) return m;
        }
    }
    // A usual title bar and border, in device pixels (window managers do not scale their frames).
    const qreal ratio = window ? std::max<qreal>(1.0, window->devicePixelRatioF()) : 1.0;
    const auto px = [ratio](int device) { return int(device / ratio + 0.999); };
    return QMargins(px(6), px(32), px(6), px(6));
}

namespace {

// The room a window's inside has on its screen: the available area less the frame.
QSize roomFor(const QWidget* w) {
    const QRect area = availableArea(w);
    const QMargins frame = frameMargins(w);
    return QSize(std::max(1, area.width() - frame.left() - frame.right()),
                 std::max(1, area.height() - frame.top() - frame.bottom()));
}

// The fit made the window smaller than `before`: that size is the user's own, unless the window
// still has the size an earlier fit gave it (then the own size recorded then stays).
void rememberOwnSize(QWidget* w, QSize before, QSize fitted) {
    if (before == fitted) return;
    const QVariant earlier = w->property(kFittedSize);
    if (!earlier.isValid() || earlier.toSize() != before) w->setProperty(kOwnSize, before);
    w->setProperty(kFittedSize, fitted);
}

// How far a window may stand from the place a fit gave it and still be where the fit put it: the
// window manager may put the frame, not the inside, at the place asked for, and the frame the fit
// took may have been the usual one rather than the window's own.
QSize placeSlack(const QWidget* w) {
    const QMargins frame = frameMargins(w);
    return QSize(frame.left() + frame.right() + 2, frame.top() + frame.bottom() + 2);
}

// The fit moved the window's inside from `before` to `fitted`: `before` is the user's own place,
// unless the window still stood where an earlier fit put it (then the place recorded then stays).
void rememberOwnPosition(QWidget* w, QPoint before, QPoint fitted) {
    if (before == fitted) return;
    const QVariant earlier = w->property(kFittedPos);
    const QSize slack = placeSlack(w);
    const bool whereFitted = earlier.isValid() && std::abs(earlier.toPoint().x() - before.x()) <= slack.width() &&
                             std::abs(earlier.toPoint().y() - before.y()) <= slack.height();
    if (!whereFitted) w->setProperty(kOwnPos, before);
    w->setProperty(kFittedPos, fitted);
}

} // namespace

QPoint ownPosition(const QWidget* window, QPoint current) {
    if (!window) return current;
    const QVariant own = window->property(kOwnPos);
    const QVariant fitted = window->property(kFittedPos);
    if (!own.isValid() || !fitted.isValid()) return current;
    const QSize slack = placeSlack(window);
    // A direction in which the window stands elsewhere now was moved by the user since.
    const auto pick = [](int now, int fit, int slackLength, int ownLength) {
        return std::abs(now - fit) <= slackLength ? ownLength : now;
    };
    return QPoint(pick(current.x(), fitted.toPoint().x(), slack.width(), own.toPoint().x()),
                  pick(current.y(), fitted.toPoint().y(), slack.height(), own.toPoint().y()));
}

QSize ownSize(const QWidget* window, QSize current) {
    if (!window) return current;
    const QVariant own = window->property(kOwnSize);
    const QVariant fitted = window->property(kFittedSize);
    if (!own.isValid() || !fitted.isValid()) return current;
    const QSize room = roomFor(window);
    // A direction the user changed since (smaller than the room, not the fitted size) is theirs.
    const auto pick = [](int now, int fit, int roomLength, int ownLength) {
        const bool forced = now == fit || now >= roomLength - 2;
        return forced && ownLength > now ? ownLength : now;
    };
    return QSize(pick(current.width(), fitted.toSize().width(), room.width(), own.toSize().width()),
                 pick(current.height(), fitted.toSize().height(), room.height(), own.toSize().height()));
}

void fitToScreen(QWidget* w) {
    if (!isFittedKind(w)) return;
    const QRect area = availableArea(w);
    const QMargins frame = frameMargins(w);
    const QSize room = roomFor(w);
    const QSize before = w->size();

    const auto fits = [&room](QSize s) { return s.width() <= room.width() && s.height() <= room.height(); };
    const bool fixed = isFixed(w);
    // The window takes the width its pages lack, as far as the screen has room (a window of a
    // fixed size stays fixed, at the wider size): no page scrolls sideways while the screen has
    // room for it.
    if (const int wider = std::min(w->width() + widthLacking(w, fixed), room.width()); wider > w->width()) {
        w->setMaximumWidth(std::max(w->maximumWidth(), wider));
        if (fixed) w->setMinimumWidth(wider);
        w->resize(wider, w->height());
    }
    QSize need = w->minimumSize();
    if (w->layout()) need = need.expandedTo(w->layout()->totalMinimumSize());
    if (!fits(need)) {
        if (w->layout() && fits(w->layout()->totalMinimumSize())) {
            // Only the window's own minimum (or fixed) size asks for more than the room, not its
            // laid-out content: that size shrinks to the room, and the content is laid out smaller
            // rather than scrolled as a whole (a fixed window stays fixed, at the smaller size).
            w->setMinimumSize(w->minimumSize().boundedTo(room));
            if (fixed) w->setMaximumSize(w->maximumSize().boundedTo(room));
        } else {
            // The least the content takes: a fixed window's size, else its layout's minimum.
            const QSize content = fixed ? w->size() : need;
            const int footer = wrapInScrollArea(w, content);
            // Room for the scroll bar the other way, where the area has it: content higher than
            // the area scrolls up and down only, not sideways as well.
            const int bar = w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w);
            QSize wanted = content + QSize(0, footer);
            if (content.height() > room.height()) wanted.rwidth() += bar;
            if (content.width() > room.width()) wanted.rheight() += bar;
            w->resize(w->size().expandedTo(wanted).boundedTo(room));
        }
    }
    const QSize size = w->size().boundedTo(room);
    if (size != w->size()) w->resize(size);
    if (size.width() < before.width() || size.height() < before.height()) rememberOwnSize(w, before, size);

    // Keep the frame inside the area; a window the window manager places is left to it until it
    // has placed and framed it.
    const QWindow* handle = w->windowHandle();
    const bool framed = handle && handle->isVisible() && !handle->frameMargins().isNull();
    if (!w->testAttribute(Qt::WA_Moved) && !framed) return;
    const int frameW = size.width() + frame.left() + frame.right();
    const int frameH = size.height() + frame.top() + frame.bottom();
    // Until the window manager has framed the window, Qt knows no frame: the window's inside stands
    // where a placement put it, and the frame comes above and beside it (the frame is then taken as
    // the reserve).
    const QPoint inset(frame.left(), frame.top());
    const QPoint at = framed ? frameGeometry(w).topLeft() : w->geometry().topLeft() - inset; // the frame's top-left
    const int x = std::clamp(at.x(), area.left(), std::max(area.left(), area.left() + area.width() - frameW));
    const int y = std::clamp(at.y(), area.top(), std::max(area.top(), area.top() + area.height() - frameH));
    if (QPoint(x, y) == at) return;
    // The place the user had (or a placement gave) is remembered, as the size is.
    const QPoint insideBefore = framed ? at + inset : w->geometry().topLeft();
    rememberOwnPosition(w, insideBefore, QPoint(x, y) + inset);
    // A window without a native window yet is placed by its frame (the window manager then puts
    // the frame there). A native window's inside goes inside the frame `inset`.
    if (!w->testAttribute(Qt::WA_WState_Created)) {
        w->move(x, y);
        return;
    }
    moveInsideTo(w, QPoint(x, y) + inset);
}

void placeFrameAt(QWidget* window, QPoint topLeft) {
    const QMargins m = frameMargins(window);
    window->setProperty(kFrameAt, topLeft);
    moveInsideTo(window, topLeft + QPoint(m.left(), m.top()));
}

void keepInView(QWidget* button) {
    if (button) button->setProperty(kKeepInView, true);
}

void fitEveryWindow() {
    if (installedFilter || !qApp) return;
    installedFilter = new FitFilter(qApp);
    qApp->installEventFilter(installedFilter);
}

} // namespace ScreenFit
