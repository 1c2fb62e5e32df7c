#pragma once
// The owner-drawn look of the main window's menus: a side bar with the menu's caption, entries
// 22 pixels high painted with gradients whose highlight colour follows the entry's "Tag"
// property (-2 purple, -1 red, else orange), checked entries marked with a framed gradient, and
// hint balloons that appear a moment after an entry with a hint is highlighted.
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QTimer>

#include <functional>

// The colour a highlighted entry's gradient runs to, by the entry's Tag.
QColor BarMenuHighlightColor(int tag);

class TBarMenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    TBarMenuStyle();

    static constexpr int ItemHeight = 22;
    static constexpr int ExtraWidth = 32;
    static constexpr int TextLeft = 38;
    static constexpr int SideBarWidth = 20;

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
};

// Gives a menu and its submenus the owner-drawn look; `caption` is written on its side bar.
void MakeBarMenu(QMenu* menu, const QString& caption);

// Replaces the entries of `menu` after its first `keep` with one entry per channel, captioned
// with the channel itself (an "&" in it is no hot-key mark); choosing one calls `chosen` with
// its channel while `context` lives. Returns the new entries.
QList<QAction*> SetChannelEntries(QMenu* menu, int keep, const QStringList& channels, QObject* context,
                                  const std::function<void(const QString&)>& chosen);

// Puts `picture` on the menu's side bar instead of the caption, the bar as wide as the picture
// (a null picture gives the caption strip back).
void SetBarMenuPicture(QMenu* menu, const QImage& picture);

// The hint balloons of the menus: highlighting an enabled entry that has a hint (its status
// tip) starts `PopupHints`; when it fires the balloon shows the hint beside the mouse for
// `BalloonTime` milliseconds. Highlighting anything else, or closing the menu, cancels both.
class TMenuHints : public QObject {
    Q_OBJECT
public:
    // `timer` is the window's hint timer (its interval is set here), or null for an own one.
    explicit TMenuHints(QTimer* timer = nullptr, QObject* parent = nullptr);
    ~TMenuHints() override;

    QTimer* PopupHints;
    QTimer BalloonHide;
    QString MenuHintText;
    static constexpr int HintDelay = 250;
    static constexpr int BalloonTime = 5000;
    static constexpr QPoint BalloonOffset {100, -10};

    // Follows the entries of `menu` and of its submenus.
    void watch(QMenu* menu);
    void EntryHighlighted(QAction* action);
    void Cancel();
    // The hint timer fired: show the balloon at the mouse position.
    void PopupHintsTimer();
    QWidget* balloon() const { return balloon_; }

private:
    QPointer<QWidget> balloon_;
    QLabel* balloonText_ = nullptr;
};
