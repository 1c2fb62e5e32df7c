#pragma once
// The data root, its shared folders and the user profiles: the start-up steps that choose the
// profile (asking for a new one when needed and importing the older single-profile layout), and
// the "Manage Users" window, whose changes take effect at the next start.
#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

// The executable is the portable one: the data root lies beside it.
extern bool IsPortable;
// The data folder of all users + "Sorvane 2/" (with a trailing "/").
extern QString CommonDataRoot;

// The program at `exePath` is the portable one ("SorvanePortable"): its data lie beside it.
bool IsPortableProgram(const QString& exePath);
// The data root (with a trailing "/") of the program at `exePath`: beside a portable program,
// else "Sorvane 2/" in the user's data folder.
QString DataRootOf(const QString& exePath);
// Start-up: sets IsPortable, DataRoot, CommonDataRoot and ThemesFolder from the executable's
// path (empty = this program's) and creates the shared folders. Failures show a message only.
void InitDataFolders(const QString& exePath = {});
// Start-up: chooses the profile (asking for one when `defuser` names none that exists), imports
// an older layout when found, sets UserDir and the title suffix and creates the profile's
// "Settings" folder. False when the program must end (exit code 0). `mayAsk`, when given, is
// called once before a name is asked for; false ends the start without asking (another
// instance holds the single-instance guard and asks).
bool ChooseUserProfile(const std::function<bool()>& mayAsk = {});
// Removes the temporary files that interrupted saves left in the program's folders (the data
// root and its folders, the profile and its folders, the desktop folders the program writes);
// a file another running instance is writing stays. Returns how many were removed.
int RemoveStaleTemporaryFiles();
// Writes the profile name as the one line of DataRoot + "defuser".
void WriteDefaultUser(const QString& Name);
// A profile name becomes a folder name: one path component, not "." or "..", without "/", "\"
// or control characters. The empty name is handled by the callers.
bool IsValidProfileName(const QString& name);

class TSwitchUserDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSwitchUserDialog(QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    QComboBox* ComboBox1;
    QPushButton* bSwitch;
    QPushButton* bCancel;
    QPushButton* bNew;
    QPushButton* bDelete;

    void RefreshList();
    void bSwitchClick();
    void bNewClick();
    void bDeleteClick();
    void bCancelClick();
};
