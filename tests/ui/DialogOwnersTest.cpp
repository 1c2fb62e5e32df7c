// Every box a window raises belongs to that window: it is the box's parent, so the window manager
// keeps the box above it (a window kept on top included) and the box goes with the window.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/Settings.h"
#include "core/SwitchUser.h"
#include "support/CoreHarness.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"
#include "themes/XSorvThemesEditor.h"
#include "ui/AnimePanels.h"
#include "ui/XSettings.h"
#include "ui/XSettingsWizard.h"
#include "ui/main.h"

namespace {

// A data root with the profiles "me" (the one in use) and "other".
class Profiles {
public:
    Profiles() : oldRoot_(DataRoot), oldUser_(UserDir), oldThemes_(ThemesFolder) {
        DataRoot = dir.path() + "/";
        UserDir = DataRoot + "Users/me/";
        ThemesFolder = DataRoot + "Themes/";
        QDir().mkpath(UserDir + "Settings");
        QDir().mkpath(DataRoot + "Users/other");
        QDir().mkpath(ThemesFolder);
    }
    ~Profiles() {
        DataRoot = oldRoot_;
        UserDir = oldUser_;
        ThemesFolder = oldThemes_;
    }
    TestUtil::TempDir dir;

private:
    QString oldRoot_, oldUser_, oldThemes_;
};

} // namespace

TEST(DialogOwners, EachWindowsBoxesAreItsChildren) {
    CoreHarness h;
    Profiles profiles;
    ScriptedDialogs dialogs(Dialogs::Reply{Dialogs::IdCancel, {}});
    const struct {
        const char* name;
        // Opens the window and raises one of its boxes; returns the window.
        std::function<QWidget*()> raise;
        Dialogs::Request::Kind kind;
        const char* text; // the box's text, where it tells the box apart
    } rows[] = {
        {"Manage Users: New User",
         [] {
             auto* d = new TSwitchUserDialog;
             d->show();
             d->bNewClick();
             return d;
         },
         Dialogs::Request::Prompt, "Type a name for the new profile"},
        {"Manage Users: deleting the active profile",
         [] {
             auto* d = new TSwitchUserDialog;
             d->show();
             d->ComboBox1->setCurrentText(QStringLiteral("me"));
             d->bDeleteClick();
             return d;
         },
         Dialogs::Request::Message, "You cant delete the active profile."},
        {"theme editor: a name it cannot build",
         [] {
             auto* e = new TSorvThemes;
             e->show();
             e->Edit1->setText(QStringLiteral("a b"));
             e->Button2Click();
             return e;
         },
         Dialogs::Request::Message, ThemeNameForbiddenText},
        {"theme editor: a button's pictures",
         [] {
             auto* e = new TSorvThemes;
             e->show();
             e->LoadButtonPictures(0);
             return e;
         },
         Dialogs::Request::OpenFile, nullptr},
        {"settings: a torrent filter",
         [] {
             ShowSettingsWindow();
             SettingsWindow->findChild<QPushButton*>(QStringLiteral("SpeedButton24"))->click();
             return static_cast<QWidget*>(SettingsWindow);
         },
         Dialogs::Request::Prompt, nullptr},
        {"wizard: import while signed in",
         [] {
             auto* w = new TSettingsWizard;
             w->show();
             const int state = LoginState;
             LoginState = 1;
             w->ImportClick();
             LoginState = state;
             return w;
         },
         Dialogs::Request::Message, "You must log off before proceeding."},
        {"main window: the anime panel's missing folder",
         [&h] {
             h.window->show();
             AnimePanelsLoad();
             AnimePanelsPage->OpenAnimeFolderClick();
             return static_cast<QWidget*>(h.window);
         },
         Dialogs::Request::Message, "Directory doesn't exist: "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int before = dialogs.count();
        QPointer<QWidget> window = row.raise();
        ASSERT_TRUE(window);
        ASSERT_EQ(dialogs.count(), before + 1) << dialogs.texts().toStdString();
        const Dialogs::Request& asked = dialogs.asked().last();
        EXPECT_EQ(asked.kind, row.kind);
        if (row.text) {
            EXPECT_EQ(asked.text, QLatin1String(row.text));
        }
        EXPECT_EQ(asked.parent, window.data()) << (asked.parent ? asked.parent->objectName().toStdString() : "none");
        if (window != h.window) delete window.data();
    }
    FreeSettingsWindow();
    AnimePanelsUnload();
}

// A box asked for by code outside any window belongs to the window the user is in: the open modal
// window.
TEST(DialogOwners, ABoxWithoutAWindowBelongsToTheOpenModalWindow) {
    Profiles profiles;
    ScriptedDialogs dialogs;
    TSwitchUserDialog users;
    users.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &users);
    Dialogs::message(QStringLiteral("Error during sound playback: none"), QStringLiteral("Sorvane"));
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.asked().last().parent, &users);
}

// The real boxes: a child of the asking window, kept on top with a window kept on top, and gone
// with it without harm when the window goes while the box is open.
TEST(DialogOwners, RealBoxesAreChildrenOfTheirWindowAndKeptOnTopWithIt) {
    Profiles profiles;
    const struct {
        const char* name;
        std::function<void(QWidget*)> ask;
    } kinds[] = {
        {"message", [](QWidget* w) { Dialogs::message(w, QStringLiteral("You cant delete the active profile."), "Sorvane"); }},
        {"prompt",
         [](QWidget* w) {
             QString name;
             Dialogs::prompt(w, QStringLiteral("New Sorvane user profile"), QStringLiteral("Name"), name);
         }},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        auto* users = new TSwitchUserDialog; // a window kept on top
        const QWidget* const asking = users;
        QPointer<QWidget> owner = users;
        users->show();
        QWidget* parent = nullptr;
        bool onTop = false;
        QPointer<QDialog> box;
        // Looks at the box once it is up, then frees its window, which takes the box with it (a
        // box left behind is closed a little later, so the test goes on).
        std::function<void()> look = [&] {
            box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box || box == users || !box->isVisible()) {
                QTimer::singleShot(10, look);
                return;
            }
            parent = box->parentWidget();
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            delete users;
            if (QDialog* left = box) QTimer::singleShot(100, left, [left] { left->reject(); });
        };
        QTimer::singleShot(0, look);
        k.ask(users); // returns once the box is gone
        EXPECT_TRUE(owner.isNull());
        EXPECT_TRUE(box.isNull()) << "the box went with its window";
        EXPECT_EQ(parent, asking);
        EXPECT_TRUE(onTop);
    }
}
