#pragma once
// The setup wizard: ten pages of basic settings (lists to show, the player to watch, IRC and
// torrents plug-ins, play-next root folders), and the import of an older version's settings.
// Its controls are named after their keys like the settings window's, and are filled and read
// back through the key table.
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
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
    QListWidget* ListBox4;
    QListWidget* RootFolders; // PluginOptions_PlayNext_AnimeRoot
    int WizardStep = 1;

    void ShowStep(int step);
    void NextClick();
    void PreviousClick();
    void SaveAndClose();
    void ImportClick();
    // Creation's filling, also rerun after an import.
    void FillFromSettings();

protected:
    // A left-button drag on the window's background moves it (also in Linux mode).
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    QWidget* page(int step);
};

// The open wizard, or nullptr.
extern TSettingsWizard* SettingsWizard;

// Shows the wizard modally (the first start of a profile runs it); returns when it closed.
void RunSetupWizard();
