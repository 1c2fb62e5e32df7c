// The tags editor: which entries its filters list, the rows and their colours, editing, and
// "Update All" with the list and update plug-ins behind it (stopped, or a list plug-in switched
// off while it runs).
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "listservice/NPluginTagsEditor.h"
#include "listservice/XTagsEditor.h"
#include "support/RecordingPlugins.h"
#include "support/ScriptedDialogs.h"

namespace {

// Four entries cover the filter cases. Entry 2 has a name override that hides its title. The tags
// are joined by spaces or commas and use mixed case. Statuses 1, 2, 6 and 3 map to the status
// texts the rows show.
TAnimeList animeFixture() {
    const struct {
        int id;
        const char* title;
        const char* override_;
        const char* tags;
        int status;
    } specs[] = {
        {1, "Alpha Saga", "", "fav rewatch", 1},
        {2, "Bravo Days", "Beta Days", "", 2},
        {3, "Charlie Alpha", "", "Fav", 6},
        {4, "delta", "", "old, fav", 3},
    };
    TAnimeList list;
    for (const auto& s : specs) {
        // The list holds owning pointers, so each entry is moved in and the list is returned by
        // move.
        auto a = std::make_unique<TAnime>();
        a->series_animedb_id = s.id;
        a->show_title = QString::fromLatin1(s.title);
        a->pd_NameOverride = QString::fromLatin1(s.override_);
        a->my_tags = QString::fromLatin1(s.tags);
        a->my_status = s.status;
        list.push_back(std::move(a));
    }
    return list;
}

// The two manga have ids 21 and 22, titles "Manga 21" and "Manga 22", and no tags. This lets the
// tests see that Delete does nothing on an entry without tags.
TMangaList mangaFixture() {
    TMangaList list;
    for (int id : {21, 22}) {
        auto m = std::make_unique<TManga>();
        m->manga_mangadb_id = id;
        m->manga_title = QStringLiteral("Manga %1").arg(id);
        m->my_status = 1;
        list.push_back(std::move(m));
    }
    return list;
}

// This keeps row order, so a comparison also checks the order in which the filter lists the
// entries.
QList<int> ids(const QList<TagRow>& rows) {
    QList<int> out;
    for (const TagRow& r : rows)
        out << r.Id;
    return out;
}

} // namespace

// The name filter splits on commas and spaces, and every word must appear somewhere in the shown
// name, ignoring case. For example, "a, s" keeps Alpha Saga and Beta Days but not Charlie Alpha,
// which has no s.
TEST(TagsEditorRules, FiltersByAllWordsIgnoringCase) {
    const TAnimeList live = animeFixture();
    const struct {
        const char* name;
        const char* tags;
        QList<int> expected;
    } cases[] = {
        {"", "", {1, 2, 3, 4}},
        {"alpha", "", {1, 3}},
        {"a, s", "", {1, 2}},        // both words, anywhere in the name
        {"beta", "", {2}},           // the name override is the name
        {"bravo", "", {}},
        {"", "FAV", {1, 3, 4}},
        {" , ,", "", {1, 2, 3, 4}},  // no words: no filter
        {"alpha", "fav, rewatch", {1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(AnimeTagRows(live, QString::fromLatin1(c.name), QString::fromLatin1(c.tags))), c.expected)
            << c.name << " | " << c.tags;

    const QList<TagRow> rows = AnimeTagRows(live, {}, {});
    EXPECT_EQ(rows[1].Name, "Beta Days");
    EXPECT_EQ(rows[0].Status, "Watching");
    EXPECT_EQ(rows[2].Status, "Plan to Watch");
    EXPECT_EQ(rows[0].Tags, "fav rewatch");
    // The manga name filter works the same way: "22" matches only "Manga 22".
    EXPECT_EQ(ids(MangaTagRows(mangaFixture(), "22", {})), QList<int>{22});

    // A marked row gets one colour whether or not it has tags. An unmarked row with tags gets
    // another colour, and one without tags stays white.
    EXPECT_EQ(TagRowBackground(true, "x"), fromColorRef(4539871));
    EXPECT_EQ(TagRowBackground(true, ""), fromColorRef(4539871));
    EXPECT_EQ(TagRowBackground(false, "x"), fromColorRef(16115681));
    EXPECT_EQ(TagRowBackground(false, ""), QColor(Qt::white));
}

namespace {

class TagsEditorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaults();
        UserDir.clear();
        rec.load(PlugMALUpdates);
        // The two list plug-ins are created with new and are then reached through PlgAnimeList and
        // PlgMangaList. TearDown unloads them.
        new TPlgAnimeList();
        new TPlgMangaList();
        PlgAnimeList->CurrentAnimes = animeFixture();
        PlgMangaList->CurrentMangas = mangaFixture();
        ShowTagsEditor();
        ASSERT_NE(TagsEditorForm, nullptr);
        form = TagsEditorForm;
        // This clears the calls made during setup, so each test counts only its own events and
        // signals.
        rec.clear();
    }
    void TearDown() override {
        // The form is deleted first, so that unloading the list plug-ins afterwards does not reach
        // an open editor.
        delete TagsEditorForm;
        for (Plugins id : {PlugAnimeList, PlugMangaList})
            if (IsPluginLoaded(id))
                TogglePlugin(id);
        FreeRetiredPlugins();
    }
    QList<RecordingPlugins::Call> events(int ev) const {
        QList<RecordingPlugins::Call> out;
        for (const auto& c : rec.calls())
            if (c.kind == RecordingPlugins::Event && c.ev == ev)
                out << c;
        return out;
    }
    void select(QTreeWidget* list, int row) {
        // The row is made both current and selected before each edit or key.
        list->setCurrentItem(list->topLevelItem(row));
        list->topLevelItem(row)->setSelected(true);
    }
    void key(QTreeWidget* list, int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        // The key press is delivered synchronously, so its effect can be checked on the next line.
        QCoreApplication::sendEvent(list, &e);
    }

    RecordingPlugins rec{{PlugMALUpdates}};
    ScriptedDialogs dialogs;
    QPointer<TTagsEditor> form;
};

} // namespace

TEST_F(TagsEditorWindow, EditsMarkRowsAndARefillDropsThem) {
    EXPECT_EQ(TagsEditorLoaded, 1);
    EXPECT_EQ(form->windowTitle(), "Tags Editor (batch)");
    EXPECT_EQ(ids(form->Rows(false)), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(ids(form->Rows(true)), (QList<int>{21, 22}));

    select(form->TagsListView, 1);
    // The answer is queued before the key press, which opens the prompt and gets this text.
    dialogs.answer(Dialogs::IdOk, "new, tags");
    key(form->TagsListView, Qt::Key_Return);
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.asked()[0].title, "Edit Tags");
    EXPECT_EQ(dialogs.asked()[0].text, "Use , to separate them");
    EXPECT_EQ(form->Rows(false)[1].Tags, "new, tags");
    EXPECT_TRUE(form->Rows(false)[1].Marked);
    // An edited row is marked "yes" in column 4 and gets the marked colour.
    EXPECT_EQ(form->TagsListView->topLevelItem(1)->text(4), "yes");
    EXPECT_EQ(form->TagsListView->topLevelItem(1)->background(1).color(), fromColorRef(4539871));

    // A cancelled prompt changes nothing; Delete clears tags only where there are some.
    select(form->TagsListView, 2);
    dialogs.answer(Dialogs::IdCancel);
    key(form->TagsListView, Qt::Key_Return);
    EXPECT_FALSE(form->Rows(false)[2].Marked);
    key(form->TagsListView, Qt::Key_Delete);
    EXPECT_EQ(form->Rows(false)[2].Tags, "");
    EXPECT_TRUE(form->Rows(false)[2].Marked);
    select(form->TagsListView, 1);
    form->ClearSelectedRow(false);
    // Manga row 0 has no tags, so Delete leaves it unmarked.
    select(form->MangaTagsListView, 0); // no tags: Delete does nothing
    key(form->MangaTagsListView, Qt::Key_Delete);
    EXPECT_FALSE(form->Rows(true)[0].Marked);

    // Typing in a filter fills the list again from the live list.
    form->TagsAnimeFilter->setText("a");
    form->TagsAnimeFilter->clear();
    EXPECT_EQ(form->Rows(false)[2].Tags, "Fav");
    for (const TagRow& r : form->Rows(false))
        EXPECT_FALSE(r.Marked);
}

// The ID column shows every id whole, on both pages.
TEST_F(TagsEditorWindow, TheIdColumnShowsEveryIdWhole) {
    PlgAnimeList->CurrentAnimes.front()->series_animedb_id = 52991;
    PlgMangaList->CurrentMangas.front()->manga_mangadb_id = 171234;
    // The form is shown so that the columns are laid out before their widths are measured.
    form->show();
    FillAnimeTags();
    FillMangaTags();
    for (QTreeWidget* list : {form->TagsListView, form->MangaTagsListView}) {
        const QModelIndex cell = list->model()->index(0, 0);
        const QString id = cell.data().toString();
        ASSERT_GE(id.size(), 5);
        // The column must be at least the id's text width plus 8 pixels, so ids of five and six
        // digits are not cut off.
        EXPECT_GE(list->visualRect(cell).width(), list->fontMetrics().horizontalAdvance(id) + 8)
            << list->objectName().toStdString();
    }
}

TEST_F(TagsEditorWindow, UpdateAllSendsOneRequestPerMarkedRow) {
    // Nothing marked: runs through, sends nothing, ends idle.
    form->ButtonTagsUpdate->click();
    EXPECT_TRUE(events(EvUpdateTagsRequest).isEmpty());
    EXPECT_EQ(form->StatusBar1->currentMessage(), "Idle.");
    EXPECT_EQ(form->ButtonTagsUpdate->text(), "Update All");

    select(form->TagsListView, 0);
    dialogs.answer(Dialogs::IdOk, "one");
    form->EditSelectedRow(false);
    select(form->TagsListView, 3);
    dialogs.answer(Dialogs::IdOk, "four");
    form->EditSelectedRow(false);
    QStringList progress;
    bool lockedWhileRunning = true;
    // The service takes the first entry's tags and refuses the second's.
    rec.onEvent = [&](Plugins, int ev) {
        if (ev != EvUpdateTagsRequest)
            return;
        progress << form->StatusBar1->currentMessage();
        lockedWhileRunning = lockedWhileRunning && form->ButtonTagsUpdate->text() == "STOP" &&
                             !form->ButtonTagsRefresh->isEnabled() && !form->TagsTagFilter->isEnabled();
        const RecordingPlugins::Call sent = events(EvUpdateTagsRequest).last();
        if (sent.v1 == 1)
            SendEvent(EvTagsUpdated, 1, 0, 0, "one", {}, {});
        else
            SendEvent(EvTagsUpdateFailed, sent.v1, 0, 0, sent.st2, "HTTP 400 Bad Request", {});
    };
    form->ButtonTagsUpdate->click();
    const auto sent = events(EvUpdateTagsRequest);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].v1, 1);
    EXPECT_EQ(sent[0].st1, "one");
    EXPECT_EQ(sent[0].st2, "Alpha Saga");
    EXPECT_EQ(sent[1].v1, 4);
    EXPECT_EQ(sent[1].st1, "four");
    // Progress is counted over the marked rows only, as 1/2 and 2/2.
    EXPECT_EQ(progress, (QStringList{"Updating Tags... 1/2", "Updating Tags... 2/2"}));
    EXPECT_TRUE(lockedWhileRunning);
    // The rows show the live list's tags (the list took the first), except the refused edit,
    // which stays marked with the user's text, and the status line says why.
    rec.onEvent = nullptr;
    EXPECT_EQ(form->Rows(false)[0].Tags, "one");
    EXPECT_FALSE(form->Rows(false)[0].Marked);
    EXPECT_EQ(form->Rows(false)[3].Tags, "four");
    EXPECT_TRUE(form->Rows(false)[3].Marked);
    EXPECT_EQ(form->TagsListView->topLevelItem(3)->background(1).color(), fromColorRef(4539871));
    // The failure message counts the rows that failed out of the rows sent, and repeats the last
    // refusal's text.
    EXPECT_EQ(form->StatusBar1->currentMessage(), "Tags not updated for 1 of 2 entries: HTTP 400 Bad Request");
    EXPECT_TRUE(form->ButtonTagsRefresh->isEnabled());
    // An edit nobody answered (the update plug-in sent nothing) is kept too.
    form->ButtonTagsUpdate->click();
    EXPECT_EQ(form->Rows(false)[3].Tags, "four");
    EXPECT_TRUE(form->Rows(false)[3].Marked);
    // The count is 1 of 1 here, and the message then ends with "entry." in the singular.
    EXPECT_EQ(form->StatusBar1->currentMessage(), "Tags not updated for 1 of 1 entry.");

    // The manga page sends its own request.
    select(form->MangaTagsListView, 1);
    dialogs.answer(Dialogs::IdOk, "m");
    form->EditSelectedRow(true);
    // The manga page has its own button and its own event, which carries the manga id.
    form->SpeedButton2->click();
    ASSERT_EQ(events(EvUpdateMangaTagsRequest).size(), 1);
    EXPECT_EQ(events(EvUpdateMangaTagsRequest)[0].v1, 22);
}

TEST_F(TagsEditorWindow, StopAndListUnloadEndTheRun) {
    auto markAll = [&] {
        for (int row = 0; row < 4; ++row) {
            select(form->TagsListView, row);
            dialogs.answer(Dialogs::IdOk, "t");
            form->EditSelectedRow(false);
        }
    };
    // "STOP" pressed while the first request is out.
    markAll();
    rec.onEvent = [&](Plugins, int ev) {
        // Pressing the button while the first request is out reads as STOP, so the run ends after
        // one request.
        if (ev == EvUpdateTagsRequest)
            form->ButtonTagsUpdate->click();
    };
    form->ButtonTagsUpdate->click();
    EXPECT_EQ(events(EvUpdateTagsRequest).size(), 1);
    EXPECT_EQ(form->ButtonTagsUpdate->text(), "Update All");

    // The anime list switched off while the first request is out: the run ends on the emptied list.
    rec.clear();
    markAll();
    rec.onEvent = [&](Plugins, int ev) {
        // The load check makes the handler switch the list off only once, because a second toggle
        // would load it again.
        if (ev == EvUpdateTagsRequest && IsPluginLoaded(PlugAnimeList))
            TogglePlugin(PlugAnimeList);
    };
    form->ButtonTagsUpdate->click();
    rec.onEvent = nullptr;
    EXPECT_EQ(events(EvUpdateTagsRequest).size(), 1);
    // The run ends on the emptied list without sending more requests. The manga page keeps its
    // rows.
    EXPECT_EQ(form->TagsListView->topLevelItemCount(), 0);
    EXPECT_EQ(form->StatusBar1->currentMessage(), "Idle.");
    EXPECT_EQ(form->Rows(true).size(), 2) << "the manga page is not touched";
}

TEST_F(TagsEditorWindow, FollowsPluginSignalsLogOffAndClose) {
    // Both update buttons follow the update plug-in: they are disabled when it unloads and enabled
    // when it loads.
    SendPluginSignal(SigPluginUnloaded, PlugMALUpdates);
    EXPECT_FALSE(form->ButtonTagsUpdate->isEnabled());
    EXPECT_FALSE(form->SpeedButton2->isEnabled());
    SendPluginSignal(SigPluginLoaded, PlugMALUpdates);
    EXPECT_TRUE(form->ButtonTagsUpdate->isEnabled());
    EXPECT_TRUE(form->SpeedButton2->isEnabled());

    // Logging off empties both pages. Refresh then fills them again from the live lists, which are
    // still loaded.
    SendEventCode(EvLoggingOff);
    EXPECT_EQ(form->TagsListView->topLevelItemCount(), 0);
    EXPECT_EQ(form->MangaTagsListView->topLevelItemCount(), 0);
    form->ButtonTagsRefresh->click();
    EXPECT_EQ(form->TagsListView->topLevelItemCount(), 4);

    rec.clear();
    // Closing the form unloads the editor, which sends one unloaded signal naming NPlugTagsEditor.
    form->close();
    EXPECT_EQ(TagsEditorLoaded, 0);
    EXPECT_EQ(rec.receivers(SigPluginUnloaded, RecordingPlugins::Signal).size(), 1);
    EXPECT_EQ(rec.calls().last().plug, NPlugTagsEditor);
}
