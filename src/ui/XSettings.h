#pragma once
// The settings window: pages of controls, one per group of settings, where the user edits the
// settings and switches plug-ins on and off. The controls are made from the key table and named
// after their keys; filling them and copying them back is driven by the same table, so no key is
// bound by hand. Edits stay in the controls until Apply saves them.
#include <QStringList>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <functional>

class TTopMostWindow;

class TSettingsWindow : public QWidget {
    Q_OBJECT
public:
    explicit TSettingsWindow(QWidget* parent = nullptr);
    ~TSettingsWindow() override;

    QLabel* SettingsBackground;
    QLabel* HintsLabel;
    QPushButton* ButtonWizard;
    QPushButton* SpeedButton14; // Cancel
    QPushButton* ButtonApply;
    QPushButton* CloseButton;  // Save
    QGroupBox* GroupBox2;      // Manage Settings
    QPushButton* SpeedButton2; // Export
    QPushButton* SpeedButton7; // Import
    QPushButton* SpeedButton8; // Reset All
    QTimer* Timer2;
    TTopMostWindow* TopMostWindow1;
    QGroupBox* CurrentGroup = nullptr;
    // Set by the list pages' include options; Apply asks for the lists again when signed in.
    bool AnimeListReloadNeeded = false;
    // The torrent subscriptions as the Torrents page shows them, its edits included: copied from
    // `PlgTorrentsSubs` when the settings are loaded into the window, back at Apply and Save.
    QStringList SubsDraft;

    // The page group, control or widget by its object name (nullptr when there is none).
    QGroupBox* Group(const QString& name) const;
    template <class T> T* Control(const QString& name) const { return findChild<T*>(name); }

    // Shows `picture` as the window's background. The texts drawn on it (the page headings, the
    // hints line) take black or white, whichever reads on the picture; the pages' own texts keep
    // the window's colours on the pages' white.
    void SetBackgroundPicture(const QImage& picture);

    // Shows one page group in the place of the pages.
    void SetGroup(QGroupBox* group);
    void SetGroup(const QString& name) { SetGroup(Group(name)); }
    // The page button `button` pressed and its page shown.
    void ShowPage(const QString& button, const QString& group);

    // Plug-in buttons: font red while the plug-in runs, grey otherwise; greyed while the
    // plug-in is stored as off.
    void SetPluginButtonsColors();
    void GreyPluginButtons();
    bool PluginButtonGreyed(const QString& button) const;

    // Copies the settings into the controls, and back (then saves the settings file).
    void LoadSettingsIntoWindow();
    void SaveWindowToSettings();

    void ButtonApplyClick();
    void CloseButtonClick();
    void CancelClick();
    void ResetAllClick();
    void EnableApply();
    bool Filling() const { return filling_; }
    // Alpha blending of the window (on by default, with the value AlphaBlendValue); the
    // "Disable Fade" box switches it off.
    bool AlphaBlend() const { return alphaBlend_; }
    void SetAlphaBlend(bool on);
    int AlphaBlendValue = 255;

    // Shows the hint of `w` (its tool tip), or hides the label when there is none.
    void SetHint(QWidget* w);
    void ClearHint();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void buildPages();
    void buildBindings();
    void buildTools();
    void buildPluginButtons();
    QWidget* pageContent(const QString& page) const;
    QWidget* areaFor(const QString& control);
    void addToPage(const QString& page, QWidget* w, bool wide);
    void controlChanged(const QString& control);
    void dependentStates(const QString& control);
    void pluginButtonReleased(QPushButton* b, Qt::MouseButton button);
    void timerHint();

    void focusPageButton();

    QWidget* pagesPlace_ = nullptr; // where every page shows
    QPoint pointerAtShow_;          // where the pointer was when the window was shown
    bool pointerMoved_ = false;     // it has moved since
    bool filling_ = false;
    bool closingForApply_ = false;
    bool alphaBlend_ = true;
};

extern TSettingsWindow* SettingsWindow;

// Creates the window when it does not exist, fills it from the settings and shows it (or brings
// it to the front).
void ShowSettingsWindow();
// The same, then the page button `button` is pressed and the page `group` shown.
void ShowSettingsWindowOnPage(const QString& button, const QString& group);
// The window's side of the plug-in engine: recolour and grey the plug-in buttons while it exists.
void SetPluginButtonsColors();
void GreyPluginButtons();
// Frees the window when it exists (at shut-down).
void FreeSettingsWindow();

// Places where later parts join the window; each does nothing while unset.
struct SettingsWindowLinks {
    // The IRC client link's connection test for a service name: the text to show.
    std::function<QString(const QString& service)> testDdeConnection;
    // The torrents plug-in: fill the subscription list.
    std::function<void(QTreeWidget* list)> fillTorrentFiltersList;
    // The sounds plug-in: play a built-in sound (1..20) or the custom file.
    std::function<void(int sound, const QString& customFile)> playSound;
    // The G15 display: started (true) or stopped (false) by its option.
    std::function<void(bool on)> g15Switched;
    // The file and folder tools window.
    std::function<void()> openFileFolderTools;
};
extern SettingsWindowLinks SettingsLinks;

// A secret's field never holds the stored secret: it is shown empty, saying that one is stored,
// and the stored value changes only when the user typed in the field (typing and then emptying
// it removes the secret).
void ShowSecretField(QLineEdit* field, const QString& stored);
void TakeSecretField(const QLineEdit* field, QString& stored);
