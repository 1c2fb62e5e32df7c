#pragma once
// TSorvMain: the main window. It lives for the whole run and holds the page buttons and status
// labels, the three pages (anime, Misc/Tools, manga), the notification bars that plug-ins show
// under the pages, the pop-up menus and the window's timers. Keys and wheel turns over the
// window are forwarded to the plug-ins as events; closing it goes to the tray or ends the
// program.
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include "core/ImgButton.h"
#include "core/TopWnd.h"
#include "platform/PostedMessages.h"
#include "platform/SystemTray.h"
#include "ui/AccountBox.h"
#include "ui/Marquee.h"

class TColPanel;

// ---- Small rules of the window, kept apart so they can be checked on their own ----

// The classic virtual-key code of a Qt key (letters and digits are their upper-case character
// code, F1 = 0x70, arrows 37..40, ...); 0 for a key without one.
int VirtualKeyFromQtKey(int qtKey);

// The arguments of the key-down event: v1 the key, then Shift (v2), Alt (v3) and Ctrl (st1)
// as 1/0 — or 0, 0 and an empty st1 when none of the three is held.
struct MainKeyArgs {
    int v1 = 0;
    int v2 = 0;
    int v3 = 0;
    QString st1;
};
MainKeyArgs MainKeyDownArgs(int virtualKey, Qt::KeyboardModifiers mods);

// Turns wheel deltas into whole notches of 120: small touchpad deltas add up, a zero vertical
// delta counts for nothing, and the remainder waits for the next turn.
class WheelNotches {
public:
    // Returns the signed number of whole notches completed by this delta (positive = up).
    int take(int deltaY);

private:
    int rest_ = 0;
};

// The scroll codes sent for `notches` whole notches: one page code per notch (3 down, 2 up),
// or with line scrolling `lines` line codes per notch (1 down, 0 up; none when lines <= 0).
QList<int> MainWheelScrollCodes(int notches, bool lineScrolling, int lines);

// What the close command does.
enum class MainCloseAction { ToTray, Minimize, Exit };
// Close to the tray only when one exists; without a tray host the window is minimised
// normally, so it never becomes unreachable.
MainCloseAction MainCloseDecision(bool closeToTray, bool trayAvailable);

// The theme file a later instance handed over, when it may be installed: an existing regular
// file (not a link to elsewhere, not a folder) whose name ends in ".sorv2theme". Empty otherwise.
QString HandedOverThemeFile(const QString& param);

class TSorvMain : public QWidget {
    Q_OBJECT
public:
    explicit TSorvMain(QWidget* parent = nullptr);
    ~TSorvMain() override;

    // Top area
    QLabel* StatusLabel;
    int StatusLabelTag = 0; // the label's default colour (a COLORREF), set by the start-up
    QLabel* StatusLab;
    TNImgButton* MainMenuButton;
    TNImgButton* LoginButton;
    TNImgButton* TabButtonAP;
    TNImgButton* TabButtonMP;
    TNImgButton* TabButtonSR;
    TNImgButton* TabButtonNP;
    QLabel* MenuButtonsCaption;
    TNImgButton* CloseButton;
    TNImgButton* MinimizeButton;
    TNImgButton* NewMalMessages;
    QLineEdit* FiltersIncludeText;

    // Main area
    QWidget* MainTabs;
    QTabWidget* MainTabs_;
    QWidget* TabMainPanels;
    QWidget* TabMainSearch;
    QWidget* TabMainManga;
    QStatusBar* AppStatusBar;
    QLabel* AppStatusBarPanel0; // user name
    QLabel* AppStatusBarPanel1; // users online

    // Bars under the pages
    QWidget* UpdatesBar;
    QLabel* AppUpdateCaption;
    QLabel* WhatsNewPic;
    QPushButton* AppUpdateButton;
    QPushButton* AppUpdateCancelButton;
    QWidget* BarMALUpdates;
    QProgressBar* BarProgressMALUpdates;
    QPushButton* ButtonMALUpdatesUpdateNow;
    QPushButton* ButtonMALUpdatesCancel;
    QWidget* BarIRCVideo;
    QProgressBar* BarProgressIRCVideo;
    QPushButton* ButtonIRCVideoCancel;
    QWidget* BarIRCAudio;
    TMarquee* IRCAudioMarquee;
    QPushButton* ButtonIRCAudioSend;
    QPushButton* ButtonIRCAudioSetup;
    QPushButton* ButtonIRCAudioUnPlug;
    QWidget* BarSysInfo;
    QProgressBar* DiskUsage;
    QLabel* DiskFreeLabel;
    QProgressBar* RamUsage;
    QLabel* RamFreeLabel;
    QPushButton* JvSpeedButton7;
    QPushButton* XiButton2;
    QPushButton* XiButton3;
    // The sign-in's note: its whole text, wrapped, and the sign-in address while it waits to be
    // opened by hand.
    QWidget* SignInBar;
    QLabel* SignInBarText;
    SignInAddressRow SignInBarAddress;
    QPushButton* SignInBarClose;

    // Misc/Tools page
    TColPanel* ColPanelMiscTools;
    TColPanel* ColPanelFriends;
    TColPanel* ColPanelStats;
    QPushButton* JvSpeedButton2;
    QTreeWidget* FriendsLV;
    QLabel* FriendsLabel;
    QPushButton* BtCheckFriends;
    QLabel* PrivacyLabel;
    QTreeWidget* PlayStatsLV;
    QLabel* StatsLabel;
    QPushButton* Stats15Button;
    QPushButton* Stats30Button;
    QPushButton* Stats50Button;
    QPushButton* Stats100Button;
    QPushButton* ButtonTagsEditor;
    QPushButton* ButtonSeasonBrowser;
    QPushButton* ButtonBatchId;

    // Hidden odds and ends of the form
    QWidget* GroupSeasonAir;
    QWidget* GroupSeasonFilter;
    QWidget* XiPanel3;
    QLabel* Label10;
    QPushButton* Button1;
    QPushButton* Button4;

    // Menus
    QMenu* TrayIconMenu;
    QMenu* MainMenuPopup;
    QMenu* MenuLinksAndFolders;
    QMenu* hemes1;
    QMenu* PluginsMenu;
    QMenu* AnimeFolders1;
    QAction* PlayNext2;
    QAction* Exit1;
    QAction* Exit2;
    QAction* ShowMainWindow2;
    QMenu* IRCMenu_Audio;
    QMenu* IRCMenu_SysInfo;
    // The plug-in switches of the plug-in submenu, by plug-in id.
    QMap<int, QAction*> PluginMenuItems;

    // Image lists: tray state pictures (0 offline/failed, 1 busy, 2 logged in), menu icons,
    // anime type icons.
    QList<QIcon> TrayStatusBitmaps;
    QList<QIcon> MenuBitmaps;
    QList<QIcon> TypeImages;

    TTopMostWindow* TopMostWindow1;

    // Timers
    QTimer* g15Timer;       // starts the keyboard display (InitG15)
    int g15TimerTag = 0;    // start tries made while the display manager was not running
    QTimer* PopupHints;
    QTimer* FriendsTimer;

    // Alphas in force before a move or resize started.
    double SavedMainAlpha = 1.0;
    double SavedLayerAlpha = 1.0;

    // Actions
    void DoLogin();
    // Shows the sign-in's note under the pages (an empty text hides it); a non-empty `address` is
    // shown to be opened by hand, with its copy button.
    void ShowSignInNote(const QString& text, const QString& address = QString());
    void RefreshMainCaption();
    void ForwardMainKeyDown(int virtualKey, Qt::KeyboardModifiers mods);
    void ForwardMainWheel(int deltaY);
    void CloseButtonClick();
    void Exit1Click();
    void MinimizeButtonClick();
    void TabButtonAPMouseLeave();
    // The window-move idiom: a left-button drag on a passive surface moves the window.
    void FormMouseMove(QWidget* surface, Qt::MouseButtons buttons);
    // The passive surfaces whose left-button drags move the window.
    bool IsDragSurface(const QWidget* w) const;
    // A move or resize of the window started / ended: the window turns half transparent while
    // it moves, unless system fades are off.
    void EnterSizeMove();
    void ExitSizeMove();
    bool InSizeMove() const { return inSizeMove_; }
    // Every move or resize event: one the window manager makes while a mouse button is held
    // starts the half-transparent look; one during a move keeps it going.
    void WindowMovedOrResized();
    // What the themed window shows changed (a page, a bar, its size): the key colour's see-through
    // parts are cut again once the change has been laid out.
    void KeyColourAreasChanged();

    // The keyboard display. InitG15 is the tick of g15Timer: it starts the display once the
    // display manager runs, or after ten further tries 500 ms apart without it. A soft-button
    // press (mask 1, 2, 4 or 8) only stores its action and starts G15Timer, whose tick
    // (LcdMiscTimerTimer) runs the stored action on the main thread.
    void InitG15();
    void myCallbackSoftButtons(int dwButtons);
    void LcdMiscTimerTimer();

    // Placement in the profile's "Settings.xml": the window's size and location and the stored
    // control states of the pages. Restored by the start-up, saved when the window goes.
    void RestorePlacement();
    void SavePlacement();
    // The stored control states ("Name.Property" -> text) of the controls that exist.
    QMap<QString, QString> ControlValues() const;
    void ApplyControlValues(const QMap<QString, QString>& values);
    // Names of the controls whose values the placement keeps (besides size and location).
    static const QStringList& PlacementControls();
    static const QString PlacementPath;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    void buildTopArea();
    void buildPages();
    void buildBars(QWidget* host);
    void buildMenus();
    void buildImageLists();
    void FormResize();
    void FormCreate();
    void makePassive(QWidget* w);

    WheelNotches wheel_;
    bool inSizeMove_ = false;
    QTimer sizeMoveEnd_;
    QElapsedTimer lastSizeMove_;
    void SizeMoveTick();
    QTimer keyColourCut_;
};

extern TSorvMain* SorvMain;
