// The shared test main must isolate every test program from the user's real home, and the
// dialog seam must never let a test block on a modal box.
#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "support/ScriptedDialogs.h"

TEST(Harness, HomeAndXdgFoldersAreTemporary) {
    for (const char* var : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString value = qEnvironmentVariable(var);
        EXPECT_TRUE(value.startsWith(QDir::tempPath())) << var << " = " << value.toStdString();
        EXPECT_TRUE(QDir(value).exists()) << var;
    }
    EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).startsWith(QDir::tempPath()));
}

TEST(Harness, ScriptedDialogsAnswerInOrderThenFallBack) {
    ScriptedDialogs dialogs({Dialogs::IdCancel, {}});
    dialogs.answer(Dialogs::IdYes);
    dialogs.answer(Dialogs::IdOk, "Alice");
    EXPECT_EQ(Dialogs::message("Delete?", "Sorvane", Dialogs::YesNo), Dialogs::IdYes);
    QString name = "default";
    EXPECT_TRUE(Dialogs::prompt("Profile", "Name:", name));
    EXPECT_EQ(name, "Alice");
    EXPECT_EQ(Dialogs::message("Again?", "Sorvane", Dialogs::YesNo), Dialogs::IdCancel);
    ASSERT_EQ(dialogs.count(), 3);
    EXPECT_EQ(dialogs.asked()[1].kind, Dialogs::Request::Prompt);
    EXPECT_EQ(dialogs.asked()[1].value, "default");
}
