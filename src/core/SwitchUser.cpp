/*
 * Sets up where the program keeps its data and which user profile it runs with. InitDataFolders
 * fixes the data root (beside a portable executable, else in the user's data folder) and creates
 * the shared folders. ChooseUserProfile then reads the name stored in defuser, asks for one when
 * it is missing, invalid or has no folder, and sets UserDir. The Manage Users dialog lists the
 * folders under Users and only rewrites defuser or deletes a profile folder, so a switch or a new
 * profile takes effect at the next start.
 */
#include "core/SwitchUser.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>

#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/MySysStuff.h"
#include "core/libunit.h"
#include "platform/WholeFile.h"

bool IsPortable = false;
QString CommonDataRoot;

namespace {

const QString kTitle = QStringLiteral("Sorvane 2");
const QString kAppFolder = QStringLiteral("Sorvane 2/");

// Without a parent the box is tied to no window, as the start-up steps need.
void error(const QString& text, QWidget* parent = nullptr) {
    Dialogs::message(parent, text, kTitle, Dialogs::Ok, Dialogs::IconError);
}

// Creates one folder level when missing; true when the folder exists afterwards, also when
// another process (a second instance starting at the same time) created it first.
bool ensureFolder(const QString& path) { return QDir().mkdir(path) || QFileInfo(path).isDir(); }

// No trailing "/": for "Ann" this gives DataRoot + "Users/Ann", and callers add "/" when they
// build paths inside it.
QString profileFolder(const QString& name) { return DataRoot + QStringLiteral("Users/") + name; }

// UserDir is set as profileFolder(name) + "/", so its last folder is the profile in use.
QString currentProfileName() { return ExtractLastFolder(UserDir); }

// The profile name stored in `defuser`: its first line, empty when there is none.
QString readDefaultUser() {
    // Without a data root there is no defuser. An unreadable file also counts as no stored
    // profile, which makes ChooseUserProfile ask.
    if (!QFileInfo(DataRoot).isDir()) return {};
    QFile f(DataRoot + QStringLiteral("defuser"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString text = decodeText(f.readAll());
    // Only the first line counts, and the "\r" of the "\r\n" that WriteDefaultUser writes is
    // dropped: "Ann\r\n" gives "Ann".
    QString first = text.section(QLatin1Char('\n'), 0, 0);
    if (first.endsWith(QLatin1Char('\r'))) first.chop(1);
    return first;
}

// Any file that cannot be opened, or a size mismatch, counts as different, so the caller keeps the
// source.
bool sameContent(const QString& a, const QString& b) {
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size()) return false;
    while (!fa.atEnd()) {
        // The sizes are equal, so both files reach their end on the same 1 MiB read.
        if (fa.read(1 << 20) != fb.read(1 << 20)) return false;
    }
    return true;
}

const QString kBadName = QStringLiteral(
    "A profile name becomes a folder name: it cannot be \".\" or \"..\" or contain \"/\", \"\\\" or control characters.");

// The older layout kept one profile's files directly in the data root.
void importOlderLayout(const QString& name) {
    // Cancel leaves the older files in the data root as they are; the profile folder already
    // exists by then.
    if (Dialogs::message(QStringLiteral("Settings from an older version were found. Import? (recommended)"), kTitle, Dialogs::OkCancel,
                         Dialogs::IconWarning)
        != Dialogs::IdOk)
        return;
    const QString P = profileFolder(name);
    // Settings is moved whole into the profile. A failure is reported, but the remaining files are
    // still imported.
    if (!MoveFolder(DataRoot + QStringLiteral("Settings"), P)) error(QStringLiteral("Import error"));
    // Sounds is moved only when present, with no message on failure.
    if (QFileInfo(DataRoot + QStringLiteral("Sounds")).isDir()) MoveFolder(DataRoot + QStringLiteral("Sounds"), P);
    static const char* files[] = {"AnimeLog2.log", "TorrentsLog2.log", "AnimeLogNotes.log", "alist.xml"};
    for (const char* f : files) {
        const QString source = DataRoot + QLatin1String(f);
        // Only files that are present are copied, and each keeps its name inside the profile
        // folder.
        if (QFileInfo(source).isFile()) CopyFolder(source, P + QLatin1Char('/') + QLatin1String(f));
    }
    // A source goes only once its copy is verified, so a failed copy loses nothing.
    for (const char* f : files) {
        const QString source = DataRoot + QLatin1String(f);
        if (!QFileInfo(source).isFile()) continue;
        if (sameContent(source, P + QLatin1Char('/') + QLatin1String(f))) DeleteFolder(source);
        else error(QStringLiteral("Import error: ") + QLatin1String(f) + QStringLiteral(" was not copied and stays in ") + DataRoot);
    }
}

} // namespace

// Each UTF-16 unit is checked: codes below 0x20 and 0x7F are control characters. "a/b", "..",
// "x\\y" and the empty name are refused; "Ann Lee" passes.
bool IsValidProfileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    }
    return true;
}

// Only the file name is compared, without regard to case and with a ".exe" suffix removed. So
// "SorvanePortable.exe" and "sorvaneportable" both count, while "SorvanePortable2" does not.
bool IsPortableProgram(const QString& exePath) {
    QString base = QFileInfo(exePath).fileName().toLower();
    if (base.endsWith(QLatin1String(".exe"))) base.chop(4);
    return base == QLatin1String("sorvaneportable");
}

QString DataRootOf(const QString& exePath) {
    return IsPortableProgram(exePath) ? QFileInfo(exePath).absolutePath() + QStringLiteral("/AppData/")
                                      : GetAppDataFolder() + QLatin1Char('/') + kAppFolder;
}

void InitDataFolders(const QString& exePath) {
    // An empty path means this running program.
    const QString exe = exePath.isEmpty() ? QCoreApplication::applicationFilePath() : exePath;
    IsPortable = IsPortableProgram(exe);
    DataRoot = DataRootOf(exe);
    // CommonDataRoot is only computed here, never created.
    CommonDataRoot = GetCommonAppDataFolder() + QLatin1Char('/') + kAppFolder;
    ThemesFolder = DataRoot + QStringLiteral("Themes/");

    // A missing Themes folder is taken to mean a missing data root: only then is the root made
    // with mkpath and Themes added.
    if (!QFileInfo(ThemesFolder).isDir()) {
        // The user's data folder itself may not exist yet on a fresh account: create the path.
        if (!QDir().mkpath(DataRoot)) error(QStringLiteral("Error accessing Application Data folder"));
        if (!ensureFolder(ThemesFolder)) error(QStringLiteral("Error accessing Application Data themes folder"));
    }
    // These folders and Users are checked on each start, so one removed between runs is made
    // again. A failure only shows a message, and start-up goes on.
    for (const char* sub : {"ThemeThumbs", "AnimePics", "MangaPics"})
        if (!ensureFolder(DataRoot + QLatin1String(sub))) error(QStringLiteral("Error accessing Application Data folder"));
    if (!ensureFolder(DataRoot + QStringLiteral("Users"))) error(QStringLiteral("Error accessing Application User Data folder"));
}

// Users is skipped below the data root, so the only profile visited is the one in use, through
// UserDir. WholeFile's count is summed over every folder gathered.
int RemoveStaleTemporaryFiles() {
    QStringList folders;
    const auto withFolders = [&folders](const QString& root, const QString& skip) {
        // An empty root adds nothing, instead of QDir("") turning into the current folder.
        if (root.isEmpty()) return;
        folders << root;
        // One level only: Hidden takes in dot-folders, and folders further down are not visited.
        for (const QString& sub : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
            if (sub != skip) folders << QDir(root).filePath(sub);
    };
    withFolders(DataRoot, QStringLiteral("Users"));
    withFolders(UserDir, {});
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    folders << config << config + QStringLiteral("/autostart") << data + QStringLiteral("/applications")
            << data + QStringLiteral("/mime/packages");
    int removed = 0;
    for (const QString& folder : folders)
        removed += WholeFile::removeStaleTemporaries(folder);
    return removed;
}

void WriteDefaultUser(const QString& Name) {
    // Stored as UTF-8 followed by "\r\n", which readDefaultUser strips again.
    WholeFile::write(DataRoot + QStringLiteral("defuser"), Name.toUtf8() + "\r\n");
}

bool ChooseUserProfile(const std::function<bool()>& mayAsk) {
    QString name = readDefaultUser();
    // A stored name is kept only when it is valid and its folder exists. A defuser naming a
    // deleted profile therefore leads to the prompt.
    if (name.isEmpty() || !IsValidProfileName(name) || !QFileInfo(profileFolder(name)).isDir()) {
        // mayAsk is called once, before the first prompt.
        if (mayAsk && !mayAsk()) return false;
        // Asks again after each invalid name; Cancel ends the start. An empty answer leaves the
        // loop and ends the start with the error below.
        for (;;) {
            if (!Dialogs::prompt(QStringLiteral("New Sorvane user profile"), QStringLiteral("Please type a name for the profile (required)"), name))
                return false;
            if (name.isEmpty() || IsValidProfileName(name)) break;
            error(kBadName);
        }
        // An existing folder of that name is simply taken; the empty name has none of its own.
        if (name.isEmpty() || !ensureFolder(profileFolder(name))) {
            error(QStringLiteral("Error creating user folders"));
            return false;
        }
        // defuser is written only after the folder exists, so the next start finds the profile.
        WriteDefaultUser(name);
        // A Settings folder directly in the data root marks the older single-profile layout.
        if (QFileInfo(DataRoot + QStringLiteral("Settings")).isDir()) importOlderLayout(name);
    }

    // UserDir ends with "/", like the other folder paths here.
    UserDir = profileFolder(name) + QLatin1Char('/');
    AppTitle += QStringLiteral(" [User: ") + name + QLatin1Char(']');
    // The settings hold the sign-in tokens: only the user may enter the folder.
    const QString settings = UserDir + QStringLiteral("Settings");
    if (!ensureFolder(settings)) {
        error(QStringLiteral("Error accessing Application Data folder"));
        return false;
    }
    // Owner read, write and enter only; group and others get nothing. This is set again on each
    // start.
    QFile::setPermissions(settings, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

// ---- "Manage Users" ------------------------------------------------------------------------

TSwitchUserDialog::TSwitchUserDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SwitchUserDialog"));
    setWindowTitle(QStringLiteral("Manage Users"));
    // Fixed size, above other windows, with only a title and a close button. Because of
    // WA_DeleteOnClose, each close() below frees the dialog.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);

    Label1 = new QLabel(QStringLiteral("Users:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("Current User:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    bSwitch = new QPushButton(QStringLiteral("Switch"), this);
    bSwitch->setObjectName(QStringLiteral("bSwitch"));
    bCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bNew = new QPushButton(QStringLiteral("New User"), this);
    bNew->setObjectName(QStringLiteral("bNew"));
    bDelete = new QPushButton(QStringLiteral("Delete User"), this);
    bDelete->setObjectName(QStringLiteral("bDelete"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label2, 0, 0, 1, 2);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(ComboBox1, 1, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {bSwitch, bNew, bDelete, bCancel}) buttons->addWidget(b);
    grid->addLayout(buttons, 2, 0, 1, 2);
    // SetFixedSize holds the dialog at its layout's size hint, matching the fixed-size window
    // hint.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(bSwitch, &QPushButton::clicked, this, &TSwitchUserDialog::bSwitchClick);
    connect(bNew, &QPushButton::clicked, this, &TSwitchUserDialog::bNewClick);
    connect(bDelete, &QPushButton::clicked, this, &TSwitchUserDialog::bDeleteClick);
    connect(bCancel, &QPushButton::clicked, this, &TSwitchUserDialog::bCancelClick);

    // FormCreate
    RefreshList();
    // Appends the profile in use, e.g. "Current User: Ann".
    Label2->setText(Label2->text() + QLatin1Char(' ') + currentProfileName());
    adjustSize();
    // Centred on the primary screen when there is one; otherwise the window system places it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
}

void TSwitchUserDialog::RefreshList() {
    ComboBox1->clear();
    QStringList folders;
    FolderSearchDone = false;
    SearchFolders(folders, DataRoot + QStringLiteral("Users"), false, true);
    // Each item is the last component of a folder under Users, which is the profile's name.
    for (const QString& f : folders) ComboBox1->addItem(QFileInfo(f).fileName());
    // The first profile is preselected. With none, currentIndex stays -1, and Switch and Delete do
    // nothing.
    if (ComboBox1->count() > 0) ComboBox1->setCurrentIndex(0);
}

void TSwitchUserDialog::bSwitchClick() {
    if (ComboBox1->currentIndex() < 0) return;
    // Only defuser changes; the running program keeps its profile until it is restarted.
    WriteDefaultUser(ComboBox1->currentText());
    Dialogs::message(this, QStringLiteral("Restart Sorvane to login with the new profile"), kTitle);
    close();
}

void TSwitchUserDialog::bNewClick() {
    QString name;
    // An empty name passes this check. At the next start readDefaultUser gives "", so
    // ChooseUserProfile asks for a name.
    if (!Dialogs::prompt(this, QStringLiteral("New Sorvane user profile"), QStringLiteral("Type a name for the new profile"), name)) return;
    if (!name.isEmpty() && !IsValidProfileName(name)) {
        error(kBadName, this);
        return;
    }
    // No folder is made here. The next start finds the name without a folder and goes through
    // ChooseUserProfile's prompt, which creates it.
    WriteDefaultUser(name);
    Dialogs::message(this, QStringLiteral("Restart Sorvane to login with the new profile"), kTitle);
    close();
}

void TSwitchUserDialog::bDeleteClick() {
    if (ComboBox1->currentIndex() < 0) return;
    const QString name = ComboBox1->currentText();
    // The comparison ignores case, so "ann" is refused while "Ann" is active.
    if (name.compare(currentProfileName(), Qt::CaseInsensitive) == 0) {
        Dialogs::message(this, QStringLiteral("You cant delete the active profile."), kTitle);
        return;
    }
    // A folder whose name would fail as a profile name is never deleted, so profileFolder cannot
    // point at a path such as "..".
    if (!IsValidProfileName(name)) return;
    // The whole profile goes at once, and the first one is preselected: asked first, by name.
    if (Dialogs::message(this, QStringLiteral("Delete the profile \"%1\" with all its settings, sign-in, list caches and logs? "
                                        "This cannot be undone.")
                             .arg(name),
                         kTitle, Dialogs::YesNo, Dialogs::IconWarning)
        != Dialogs::IdYes)
        return;
    DeleteFolder(profileFolder(name));
    // The list is rebuilt, and the first remaining profile is selected again.
    RefreshList();
}

void TSwitchUserDialog::bCancelClick() { close(); }
