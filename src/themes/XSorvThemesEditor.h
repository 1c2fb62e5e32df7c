#pragma once
// The theme editor: a design surface on which a theme author places the main window's parts
// over a background picture, picks the button pictures, the other pictures, the label fonts and
// the sounds, and builds the theme file. It also loads an installed theme back for editing.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSet>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

#include "themes/ERombBtn.h"
#include "themes/ManageTheme.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QTabWidget;
class QTemporaryDir;
class TNImgButton;
class TPopupButton;

// One pixel step of the selected control: a move (Left, Right, Up, Down shift it), or a size
// change (Left narrower, Right wider, Up shorter, Down taller). The main area is never made
// narrower than its default width of 517.
QRect ThemeEditorMoveStep(const QRect& r, TEnhRombButtonPressed dir);
QRect ThemeEditorSizeStep(const QRect& r, TEnhRombButtonPressed dir, bool isMainArea);

// Why `name` cannot be a theme's name (empty when it can): empty, a path, or one of the
// characters that break installing from a browser.
QString ThemeNameProblem(const QString& name);
inline constexpr const char* ThemeNameForbiddenText =
    "Forbidden characters: space [ ] ( ). Try a different name. This is to avoid some problems when "
    "installing from a browser";

// The nine theme buttons: their preview on the Buttons tab, their design control, the first of
// their pictures in ThemeButtonItemKeys and how many they have (3: Normal, Hover, Down; 4: Normal,
// Hover, Selected, Down — the order in which the pictures are asked for as well).
struct ThemeEditorButton {
    const char* Preview;
    const char* Design;
    int First;
    int Count;
    const char* Label;
};
inline constexpr std::array<ThemeEditorButton, 9> ThemeEditorButtons = {{
    {"MainMenuButton", "NImgButton6", 0, 3, "Main"},
    {"RefreshButtonSet", "NImgButton11", 3, 3, "Refresh"},
    {"TabButtonAP", "NImgButton7", 6, 4, "AList"},
    {"TabButtonMP", "NImgButton10", 10, 4, "MList"},
    {"TabButtonNP", "NImgButton8", 14, 4, "NowPlaying"},
    {"TabButtonSR", "NImgButton9", 18, 4, "Tools"},
    {"NewMailButton", "NImgButton12", 22, 3, "Mail"},
    {"CloseButton", "NImgButton1", 25, 3, "Close"},
    {"MinimizeButton", "NImgButton2", 28, 3, "Minimize"},
}};

class TSorvThemes : public QWidget {
    Q_OBJECT
public:
    explicit TSorvThemes(QWidget* parent = nullptr);
    ~TSorvThemes() override;

    // ---- File commands ----
    void RefreshThemes();
    // Loads the selected theme of ThemesList; true when it was loaded.
    bool Button3Click();
    // Reads an installed theme into the editor; false ("Theme Loading Failed") when the file
    // cannot be read as a theme, the editor unchanged.
    bool LoadDesignTheme(const QString& name);
    // Builds the theme file named by Edit1 into the themes folder.
    void Button2Click();
    void Button12Click(); // Batch Rebuild
    void Button1Click();  // load every listed theme in turn

    // ---- Pictures ----
    // Loads the pictures of theme button `index` (of ThemeEditorButtons) through one open dialog
    // per picture; a cancel anywhere loads none of them.
    void LoadButtonPictures(int index);
    void LoadMainPicture1Click();
    void LoadSettingsPicture1Click();
    void LoadSchedulePicture1Click();
    void LoadMenuPicture1Click();
    // Saves working picture `which` (0 main, 1 settings, 2 schedule, 3 tray) as a PNG file.
    void ExtractPicture(int which);
    void SoundButtonClick(int row);

    // ---- Design surface ----
    void SelectControl(QWidget* control);
    QWidget* SelectedControl() const { return selected_; }
    void MoveSelected(TEnhRombButtonPressed dir);
    void SizeSelected(TEnhRombButtonPressed dir);
    void Button26Click();
    void RadioButtonClick();
    // The colour dialog of the alpha colour and of the labels' text: opened at the editor's left
    // and top; the chosen colour, nothing when it was cancelled.
    std::optional<QColor> ColorDialog1Execute(const QColor& initial);
    void ColorDialog1Show(QWidget* dialog);

    // ---- Controls (named as in the window's design) ----
    QWidget* Panel1;
    QLabel *LeftLabel, *TopLabel, *WidthLabel, *HeightLabel;
    TEnhRombButtons *EnhRombButtons1, *EnhRombButtons2, *EnhRombButtons3;
    TPopupButton* PopupButton1;
    QMenu* PicturesMenu;
    QListWidget* ThemesList;
    QPushButton *BitBtn1, *Button3, *Button2, *Button12, *Button1, *Button26;
    QLineEdit* Edit1;
    QCheckBox* SkipLoadButtons;
    QTabWidget* PageControl1;
    QRadioButton *RadioButton1, *RadioButton2, *RadioButton3;
    QSlider* TrackBar3;
    QLabel* Label14;
    QCheckBox *ForceTransparentPanels, *IncludeMainPicture, *IncludeSettingsPicture, *IncludeSchedulePicture,
        *IncludeTrayPicture, *DisableGlow;
    QPushButton* Button4;
    QLabel* Panel2;
    QLineEdit *Edit2, *Edit3;
    QPushButton* Button18;
    QLabel* Label2;
    std::array<TNImgButton*, 9> Previews{};
    std::array<TNImgButton*, 9> DesignButtons{};
    QWidget* Panel3;
    QScrollArea* SurfaceScroll; // the "Main Window" page, scrolling Panel3
    QLabel* ThemePicture;
    QFrame *MainTabs, *FiltersIncludeText, *brightcorner, *Bevel1;
    QLabel *StatusLabel, *MenuButtonsCaption, *StatusLab, *ScheduleLabel;
    QLabel *SettingsPicture, *SchedulePicture, *MenuPicture;
    QMenu* BcBarPopupMenu1;
    std::array<QLineEdit*, 9> Sound{};

    // The colour of Panel2, the theme's key colour (0x00BBGGRR).
    qint32 AlphaColor() const { return alphaColor_; }
    void SetAlphaColor(qint32 colorRef);
    // The font a label stands for (face kept as typed, colour as a colour value).
    const ThemeFont& LabelFont(int label) const { return labelFonts_[size_t(label)]; }
    void SetLabelFont(int label, const ThemeFont& font);

    // The working pictures the file is built from.
    std::array<QImage, 31> WorkButtons;
    std::array<QImage, 4> WorkPictures; // main, settings, schedule, tray

    // What a build would write, collected from the window; `error` receives the first sound
    // file that exists but cannot be read.
    ThemeDesign CollectDesign(QString* error = nullptr, bool withSounds = true) const;
    // The design controls in the order of ThemeBoundsKeys, and the four labels.
    std::array<QWidget*, 12> BoundsControls() const;
    std::array<QLabel*, 4> FontLabels() const;

    // The window sees key presses first: an arrow key moves the selected control by a pixel,
    // with Shift it sizes it, whichever control has the focus. True when the press ends here.
    bool PreviewKey(QObject* receiver, QKeyEvent* e);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildLeftPanel();
    void buildPages();
    // The left panel, its toggle and the pages fill the window's height. Where the window has
    // room for the left panel beside the laid-out pages, the pages take the width the panel
    // leaves; where it has not, the panel gives way: it folds to its toggle as the window becomes
    // that narrow (and opens again as it becomes wide, unless the user folded it), the pages take
    // the whole width, and the toggle opens the panel over the pages' left part.
    void placeParts();
    // The least width the laid-out pages (settings, buttons, sounds) take whole, their tab
    // widget's frame and a scroll bar's room included; the pages of pictures may scroll.
    int pagesLeastWidth() const;
    // The left panel's width: as designed, or wider where its parts need a scroll bar's room too
    // (`framed`: with the edge it shows over the pages).
    int panelWidth(bool framed) const;
    void showReadouts();
    void controlMouseDown(QWidget* c, QMouseEvent* e);
    void controlMouseMove(QWidget* c, QMouseEvent* e);
    void controlMouseUp(QWidget* c, QMouseEvent* e);
    void setButtonPicture(int button, int state, const QImage& picture);
    void setMainPicture(const QImage& picture);
    void setTrayPicture(const QImage& picture);
    void fitToMainPicture(int extraW, int extraH);
    // Resizes the window itself, then fits it to its screen.
    void resizeEditor(QSize size);
    QString soundFolder();
    bool choosePng(const QString& title, QImage& picture);

    bool panelFolded_ = false;    // the left panel is folded to its toggle
    bool foldedForRoom_ = false;  // folded as the window became too narrow, not by the user
    bool narrow_ = false;         // no room for the left panel beside the pages
    QSet<QObject*> designControls_; // the controls designed with the mouse
    QWidget* selected_ = nullptr;
    bool inReposition = false;
    QPoint oldPos;
    qint32 alphaColor_ = 0x808080;
    std::array<ThemeFont, 4> labelFonts_;
    std::unique_ptr<QTemporaryDir> soundDir_;
};

// A new editor window, shown without waiting; it goes when closed, or with `owner`.
TSorvThemes* OpenThemeEditor(QWidget* owner);
