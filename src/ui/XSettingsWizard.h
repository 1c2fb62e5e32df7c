#pragma once
// The setup wizard: ten pages of basic settings (the import of an older version's settings, the
// sign-in, lists to show, the players to watch, privacy, IRC, Messenger and torrents plug-ins,
// play-next root folders). A page whose controls cannot be used here shows them greyed, under one
// line saying why. A page taller than the window makes the window taller while the screen has
// room, and scrolls beyond that. Enter means Next (SAVE on the last page), Escape Cancel; Alt with
// the first letter presses Next (SAVE), Previous or Cancel.
// Its controls are named after their keys like the settings window's, and are filled and read
// back through the key table.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <functional>
#include <optional>

// Where the older versions' settings are read from. On this system no older version ever
// stored settings, so the default source finds nothing; tests give one of their own.
struct OlderSettingsSource {
    std::function<bool(const QString& key)> keyExists;
    std::function<std::optional<int>(const QString& key, const QString& value)> readInt;
    std::function<std::optional<QString>(const QString& key, const QString& value)> readString;
    // A list key's entries, in stored order (empty when its count is 0 or it is missing).
    std::function<QStringList(const QString& key)> readList;
    std::function<void(const QString& key)> deleteKey;
};
// Replaces the source (an empty one restores the default) and returns the previous one.
OlderSettingsSource SetOlderSettingsSource(OlderSettingsSource source);

class TSettingsWizard : public QDialog {
    Q_OBJECT
public:
    explicit TSettingsWizard(QWidget* owner = nullptr);
    ~TSettingsWizard() override;

    QLabel* Label16; // the step's title
    QStackedWidget* Pages;
    QPushButton* Cancel;
    QPushButton* Previous;
    QPushButton* Next;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QPushButton* Button1; // Import
    QLabel* ImportLabel;
    QListWidget* ListBox4;    // the players, ticked when watched; each item's data is its stored entry
    QLineEdit* ClientId;      // Options_System_MALClientId
    QPushButton* SignIn;
    QListWidget* RootFolders; // PluginOptions_PlayNext_AnimeRoot
    int WizardStep = 1;

    void ShowStep(int step);
    void NextClick();
    void PreviousClick();
    void SaveAndClose();
    // The stored entries of the ticked players, in list order.
    QStringList TickedPlayers() const;
    void ImportClick();
    // Creation's filling, also rerun after an import.
    void FillFromSettings();

protected:
    // A left-button drag on the window's background moves it (also in Linux mode).
    void mouseMoveEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The widget holding step `step`'s controls (greyed as a whole when the page cannot be used).
    QWidget* page(int step);
    // The scrolled sheet of step `step`: the line saying why the page cannot be used, and the
    // page's controls.
    QScrollArea* sheetArea(int step);
    // Makes the window taller when the shown page needs more height than its place has, up to
    // the room its screen has; the page scrolls beyond that. Never makes it smaller while shown.
    void fitPageHeight();
    QList<QLabel*> unusableLines_; // per step
    QList<QWidget*> pageControls_; // per step: what `page` gives
};

// The open wizard, or nullptr.
extern TSettingsWizard* SettingsWizard;

// Shows the wizard modally (the first start of a profile runs it); returns when it closed,
// answering whether it was saved (false when cancelled, or when one is open already).
bool RunSetupWizard();
