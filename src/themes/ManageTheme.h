#pragma once
// Themes: the theme container file (".sorv2theme"), the records that hold theme state, and the
// loader that puts a theme on the main window.
//
// The container: a signed 32-bit little-endian length N, then block A (N bytes, the index
// text), then block B (the rest, the embedded pictures and sounds one after another). Both
// blocks are scrambled with the theme-stream scrambler. Block A is Windows-1252 text, CR LF
// after every line, starting with the header line and holding the sections "themedata",
// "files", "themesettings" and "themedata2"; an item of "files" is "offset|size" into block B.
#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QFont>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class QIODevice;
class QWidget;
class TThemeAlphaWindow;

// ---- Records ------------------------------------------------------------------------------

enum ThemeFontStyle : quint8 { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// A font as plain data.
struct ThemeFont {
    QString Name;
    qint32 Size = 0;
    qint32 Color = 0; // a colour value (0x00BBGGRR; system colours are negative)
    quint8 Style = 0; // ThemeFontStyle bits
    bool operator==(const ThemeFont&) const = default;
};

// `base` with the face, size and style of `f` (an empty face or a size of 0 keeps base's).
QFont WithThemeFont(QFont base, const ThemeFont& f);

// The main window's layout without a theme, recorded once so that a theme of type 0 can go
// back to it. Every rectangle holds Left, Top, Width and Height.
struct BasicThemeSet {
    QRect VistaButton;
    QRect LoginButton;
    QRect IdleLabel;
    QRect Maintabs;
    QRect StatusLabel;
    QRect StopTimerButton, UpdateNowButton, UpdateProgress; // not used
    qint32 ReturnToHeight = 0, ReturnToWidth = 0;           // not used
    qint32 OriginalHeight = 0;
    ThemeFont IdleLabelFontFont;
    ThemeFont StatusLabelFont;
};

// The state of the loaded theme; its one live instance is ThemeSet. Fields marked "not used"
// keep their places and stay zero or empty.
struct CompleteThemeSet {
    bool versionchecked = false;
    QString name;     // the loaded theme's name (the file's base name)
    QString id;       // not used
    QString RealName; // "themefilename" of the file
    QString OnlineCheckID, OnlineCheckVer, OnlineCheckLastTheme; // not used
    qint32 themetype = 0;
    bool trlist = false;    // "forcetransparentlist"
    qint32 trlistvalue = 0; // "listalpha"
    bool custommainpic = false;
    bool customsettings = false;
    bool customschedule = false;
    bool customtray = false;
    bool disableanim = false; // not used
    qint32 TSMaskColor = 0;   // "AlphaColor", the key colour of themed windows
    QString version;
    QString comments;
    QString author;
    qint32 vertsize = 0;         // not used
    std::array<bool, 9> Sound{}; // Sound1..Sound9, not used
    QString ScheduleLabelLoc;
    QString ScheduleLabelFont;
    QString LiveThumbCoords; // the "ScheduleAreaBounds" text
    bool fLayerUsed = false;
    bool fLayerScheduleUsed = false;
    QPointer<TThemeAlphaWindow> fLayerWindowSchedule;
    QPointer<TThemeAlphaWindow> fLayerWindow;
    QPoint Main_rect; // X = cwidth, Y = cheight of a type-0 theme
    QPoint Links_rect, Glass_rect, Login_rect, Refresh_rect, AnimeList_rect, MangaList_rect, NowPlaying_rect,
        MiscTools_rect, NewMail_rect, Close_rect, Minimize_rect; // not used
    QRect MainTabs;                                              // not used
    qint32 TSLoadStatus = 0;                                     // not used
    QByteArray TSThemeName;                                      // not used
    qint32 TSThemeBuild = 0;                                     // not used
    QByteArray TSTabsPosition;                                   // not used
    bool TSCollapsedTabs = false, TSForceFlatButtons = false, TSForceAnimeFlatButtons = false,
         TSSettingsPicture = false;   // not used
    qint32 TSSettingsPictureSize = 0; // not used
    bool TSForceAlphaPanels = false;  // read by SetAnimePanelsAlpha; nothing sets it
    qint32 TSAlphaAnimeValue = 0;     // not used
    bool TSNormalButtons = false, TSForceStaticPanel = false, TSExpandPanelAlong = false; // not used
    qint32 OriginalHeight = 0;                                                            // not used
};

extern CompleteThemeSet ThemeSet;
// True once LoadTheme has run since the program started.
extern bool ThemeApplied;
extern BasicThemeSet BasicTheme;

// ---- The container ------------------------------------------------------------------------

inline constexpr const char* ThemeFileExtension = ".sorv2theme";
inline constexpr const char* ThemeHeaderLine = "// #Sorvane 2 Theme File#";

// The keys of the "files" section in the order the writer appends them.
inline constexpr std::array<const char*, 31> ThemeButtonItemKeys = {
    "Button_Main_Normal",      "Button_Main_Hover",          "Button_Main_Down",
    "Button_Refresh_Normal",   "Button_Refresh_Hover",       "Button_Refresh_Down",
    "Button_AList_Normal",     "Button_AList_Hover",         "Button_AList_Selected",
    "Button_AList_Down",       "Button_MList_Normal",        "Button_MList_Hover",
    "Button_MList_Selected",   "Button_MList_Down",          "Button_NowPlaying_Normal",
    "Button_NowPlaying_Hover", "Button_NowPlaying_Selected", "Button_NowPlaying_Down",
    "Button_Tools_Normal",     "Button_Tools_Hover",         "Button_Tools_Selected",
    "Button_Tools_Down",       "Button_Mail_Normal",         "Button_Mail_Hover",
    "Button_Mail_Down",        "Button_Close_Normal",        "Button_Close_Hover",
    "Button_Close_Down",       "Button_Minimize_Normal",     "Button_Minimize_Hover",
    "Button_Minimize_Down"};
// Main window background, settings window background, scheduled-update window background, tray
// menu side picture; each with its "custom...pic" switch in "themesettings".
inline constexpr std::array<const char*, 4> ThemePictureItemKeys = {"MainPicture", "SettingsPicture",
                                                                    "SchedulePicture", "TrayPicture"};
inline constexpr std::array<const char*, 4> ThemePictureSwitchKeys = {"custommainpic", "customsettingspic",
                                                                      "customschedulepic", "customtraypic"};
inline constexpr std::array<const char*, 9> ThemeSoundItemKeys = {
    "SoundLogin",   "SoundTorrent",    "SoundError",    "SoundUpdRequired",  "SoundFileNotFound",
    "SoundStartUp", "SoundThemeError", "SoundNewTheme", "SoundMediaNotFound"};
// "themedata2": the bounds of the nine buttons, the main area, the filter box and the place of
// the live thumbnail on the scheduled-update window, in the order written.
inline constexpr std::array<const char*, 12> ThemeBoundsKeys = {
    "MainButtonLoc",     "LoginButtonLoc", "AnimeButtonLoc",   "MangaButtonLoc",
    "NowPlayButtonLoc",  "ToolsButtonLoc", "NewMailButtonLoc", "CloseButtonLoc",
    "MinimizeButtonLoc", "MainAreaBounds", "FiltersSearchBox", "ScheduleAreaBounds"};
// The log-in status label, the button hover caption, the status line and the text of the
// scheduled-update window.
inline constexpr std::array<const char*, 4> ThemeLabelLocKeys = {"LoginLabelLoc", "ButtonsLabelLoc",
                                                                 "StatusLabelLoc", "ScheduleLabelLoc"};
inline constexpr std::array<const char*, 4> ThemeLabelFontKeys = {"LoginLabelFont", "ButtonsLabelFont",
                                                                  "StatusLabelFont", "ScheduleLabelFont"};

// Why a container could not be read. The numbers of the extractor's messages ("Theme error N")
// are those of Missing (1), BadLength (2), CopyFailed (3), NoLines (4) and BadHeader (5).
enum class ThemeReadError {
    None = 0,
    Missing = 1,
    BadLength = 2,
    CopyFailed = 3,
    NoLines = 4,
    BadHeader = 5,
    Empty
};

// A container taken apart: the unscrambled index text (without its header line) and data block.
class ThemeContainer {
public:
    // Splits and checks the file's bytes. The length word must leave room for block A; a file
    // of 1 to 3 bytes fails like a length of 0.
    ThemeReadError read(const QByteArray& file);
    // The same for a file on disk (Missing when it does not exist, Empty when it is empty).
    ThemeReadError readFile(const QString& path);

    // A key's value in a section ("" when the section or key is missing).
    QString text(const char* section, const QString& key) const;
    // Integers: missing, empty or not a number read as 0.
    qint32 integer(const char* section, const QString& key) const;
    // Booleans: exactly "True".
    bool boolean(const char* section, const QString& key) const;
    // An item's bytes, or nothing when the item is absent, its value is not "offset|size" with
    // two decimal numbers, or it does not lie inside the data block.
    std::optional<QByteArray> item(const QString& key) const;
    // An item decoded as a picture (a null image when absent or undecodable).
    QImage picture(const QString& key) const;

    const QByteArray& data() const { return data_; }
    const QString& index() const { return index_; }

private:
    QString index_;                   // block A as text, header line dropped
    std::array<QString, 4> sections_; // the inner text of each section, by SectionNames order
    QByteArray data_;
};

// Where "offset|size" points into a data block of `blockSize` bytes; nothing when the value is
// not two decimal numbers around a "|", or the range is not inside the block (checked in 64
// bits, so no value can reach past the block).
struct ThemeItemSpan {
    qint64 offset = 0;
    qint64 size = 0;
};
std::optional<ThemeItemSpan> ParseThemeItemValue(const QString& value, qint64 blockSize);

// Bounds "Left,Top,Width,Height" and fonts "colour,size,face,styles": split at ",", pieces
// trimmed, empty pieces dropped. A value with fewer pieces or non-numeric numbers is nothing, and
// so are bounds no window can have: a place beyond +-QWIDGETSIZE_MAX, a negative size or one
// above QWIDGETSIZE_MAX. A font face name may hold commas: with more than four pieces the name is
// the text between the second comma and the last one.
std::optional<QRect> ParseThemeBoundsText(const QString& text);
std::optional<ThemeFont> ParseThemeFontText(const QString& text);
QString ThemeBoundsText(const QRect& r);
QString ThemeFontText(const ThemeFont& f);
QString BoolToThemeText(bool value);

// ---- Building (the theme editor's writer) -------------------------------------------------

// Everything a theme file holds, as the theme editor collects it.
struct ThemeDesign {
    QString FileName; // "themefilename", also the file's base name
    QString Version = QStringLiteral("1");
    QString Author;
    QString Comments;
    std::array<QImage, 31> Buttons; // in the order of ThemeButtonItemKeys
    std::array<QImage, 4> Pictures; // in the order of ThemePictureItemKeys
    std::array<bool, 4> IncludePictures{};
    std::array<std::optional<QByteArray>, 9> Sounds; // the bytes of each sound file present
    qint32 ThemeType = 1;
    bool ForceTransparentList = false;
    qint32 ListAlpha = 128;
    qint32 AlphaColor = 8421504;
    bool DisableGlowingText = false;
    std::array<QRect, 12> Bounds; // in the order of ThemeBoundsKeys
    qint32 CHeight = 0;
    qint32 CWidth = 0;
    std::array<QRect, 4> LabelBounds;
    std::array<ThemeFont, 4> LabelFonts;
};

inline constexpr const char* ThemeMakerVersion = "29016";

// The theme file's bytes. Pictures are stored as PNG (a null picture as an empty item); the
// main picture only for a theme type other than 0. `indexText`, when given, receives block A
// before scrambling.
QByteArray BuildThemeFile(const ThemeDesign& design, QByteArray* indexText = nullptr);
// The editor's reader: fills `design` from a container. Items that are absent, values that
// cannot be read and a theme type other than 0..2 leave their fields as they were.
void ReadThemeDesign(const ThemeContainer& theme, ThemeDesign& design);

// ---- Install and loading ------------------------------------------------------------------

// Copies item `key` of the installed theme `themeName` into `dest` (rewound afterwards). True
// when the item existed and was not empty. Unreadable files show "Theme error N: " + name.
bool ExtractThemeItem(const QString& themeName, const QString& key, QIODevice& dest);

// Puts a theme (a name from the themes folder, or the full path of a theme file there) on the
// main window. The window is hidden while it works and shown again on every way out.
void LoadTheme(const QString& theme);
// Installs a theme file from elsewhere into the themes folder and loads it; true when a theme
// was loaded.
bool InstallThemeFile(const QString& path);
// The file name a theme file gets in the themes folder: bracketed and parenthesised parts and
// blanks removed, and a browser's "-N" copy number before the extension dropped.
QString CleanThemeFileName(const QString& fileName);

class TSorvMain;
// Records the main window's unthemed layout (`window`, or SorvMain when null).
void SaveBasicThemeSet(TSorvMain* window = nullptr);
void RestoreBasicThemeSet();
// The glass frame of the unthemed window: there is none on this desktop.
void ApplyGlassFrame();
void RemoveGlassFrame();

// Applies a bounds text to a control: Left and Top always, Width and Height unless it is a
// label. A text that is not four numbers changes nothing.
void ApplyBoundsText(QWidget* control, const QString& text);
// Applies a font text to a label or edit box: colour, size, face and styles.
void ApplyFontText(QWidget* control, const QString& text);

// The pixels of `shot` that are not the key colour (a colour value 0x00BBGGRR): what a themed
// window keeps of itself; every pixel painted in its key colour is a hole.
QRegion KeyColourRegion(const QImage& shot, quint32 keyColorRef);
// Cuts the key colour out of a window as it paints itself now, as a shape mask.
void ApplyKeyColourMask(QWidget* w, quint32 keyColorRef);
// What `w` paints over its whole area, the parts its mask leaves out included (so a cut can be
// taken again after the content changed).
QImage UnmaskedShot(QWidget* w);

// Window transparency (0..255, 255 opaque) of the main window and its theme's picture window.
void SetMainAlpha(int alpha);
void ApplyThemeAlpha();
void SetAnimePanelsAlpha(int alpha);

void LoadDefaultTrayPicture();
void LoadDefaultSettingsPicture();
// Called after SettingsPicture changed, so that an open settings window can take the picture.
// The settings window registers it while it is open; unregistered, nothing happens.
extern void (*SettingsPictureChanged)();
// The tray menu carries its side-bar picture (the default one or the theme's) as the properties
// "SideBarPicture" (a QImage) and "SideBarWidth" (an int), which the menu's painter reads.
inline constexpr const char* SideBarPictureProperty = "SideBarPicture";
inline constexpr const char* SideBarWidthProperty = "SideBarWidth";

// Cuts the theme's key colour out of the main window again (after its size or content changed);
// without a theme of type 1 or 2 the window has no cut-outs.
void ThemeKeyColourChanged();

// Frees the picture windows the themes made (shut-down).
void FreeThemeWindows();
