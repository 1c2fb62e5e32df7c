// Tags reach the service: the list fetch reads each entry's tags, and the tags editor's
// "Update All" sends the marked rows' tags with the list update, after which the live list and the
// editor show them. Against a loopback fake of the list service.
#include <QJsonArray>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "UpdatesFixture.h"
#include "core/PluginsEngine.h"
#include "listservice/MALApi.Helpers.h"
#include "listservice/NPluginTagsEditor.h"
#include "listservice/PluginMALUpdates.h"
#include "listservice/XTagsEditor.h"
#include "support/ScriptedDialogs.h"

namespace {

TEST(TagsParameter, TagsAreSentCommaSeparatedWithoutBlanksAroundThem) {
    const struct {
        const char* typed;
        const char* sent;
    } cases[] = {
        {"one", "one"},
        {" a , b c,, ", "a,b c"},
        {"", ""},
        {" , ", ""},
        {"x&y=z,ü", "x&y=z,ü"},
        {"seen twice, comfy, drama", "seen twice,comfy,drama"},
        {"seen twice comfy", "seen twice comfy"}, // without "," the text is one tag
    };
    for (const auto& c : cases) EXPECT_EQ(TMALApi::TagsParameter(QString::fromUtf8(c.typed)), QString::fromUtf8(c.sent)) << c.typed;
}

class TagsFetch : public ApiFixture {};

TEST_F(TagsFetch, TheListIsFetchedWithEachEntrysTags) {
    signedIn();
    QJsonObject status = FakeListService::animeListStatus("watching", 3);
    status.insert("tags", QJsonArray{"fav", "to rewatch"});
    fake.putAnime(FakeListService::animeNode(5, "Tagged"), status);
    fake.putAnime(FakeListService::animeNode(6, "Plain"), FakeListService::animeListStatus("watching", 1));
    api->Api_GetUserAList("@me");
    ASSERT_TRUE(response().Success) << response().ErrorMsg.toStdString();
    const auto pages = fake.http().requests("GET", "/v2/users/@me/animelist");
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].queryValue("fields").contains("list_status{tags}"));
    // A tag holding a blank stays one tag.
    EXPECT_EQ(api->AList.value("5").User.tags, "fav, to rewatch");
    EXPECT_EQ(api->AList.value("6").User.tags, "");
}

class TagsUpdate : public UpdatesFixture {
protected:
    void SetUp() override {
        UpdatesFixture::SetUp();
        new TPlgMALUpdates();
        put({.id = 1, .title = "Alpha"});
        put({.id = 2, .title = "Beta"}).my_tags = "old";
        ShowTagsEditor();
        ASSERT_NE(TagsEditorForm, nullptr);
        form = TagsEditorForm;
    }
    void TearDown() override {
        delete TagsEditorForm;
        TPlgMALUpdates* p = PlgMALUpdates;
        PlgMALUpdates = nullptr;
        delete p;
        UpdatesFixture::TearDown();
    }
    void mark(int row, const QString& tags) {
        form->TagsListView->setCurrentItem(form->TagsListView->topLevelItem(row));
        dialogs.answer(Dialogs::IdOk, tags);
        form->EditSelectedRow(false);
    }
    QStringList tagsOf(int id) {
        QStringList out;
        for (const QJsonValue t : fake.animeStatus(id).value("tags").toArray()) out << t.toString();
        return out;
    }

    ScriptedDialogs dialogs;
    QPointer<TTagsEditor> form;
};

TEST_F(TagsUpdate, UpdateAllSendsTheTagsAndTheListAndEditorShowThem) {
    mark(0, "fav,  to rewatch ,");
    mark(1, "");
    form->ButtonTagsUpdate->click();

    const QList<QUrlQuery> first = patches(1), second = patches(2);
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(first[0].queryItemValue("tags", QUrl::FullyDecoded), "fav,to rewatch");
    // Only the tags are sent: the rest of the entry stays as the service has it.
    EXPECT_EQ(first[0].queryItems().size(), 1);
    EXPECT_EQ(second[0].queryItemValue("tags", QUrl::FullyDecoded), "");
    EXPECT_EQ(tagsOf(1), QStringList({"fav", "to rewatch"}));
    EXPECT_TRUE(tagsOf(2).isEmpty());

    EXPECT_EQ(PlgAnimeList->AnimeInfobyID_my_tags(1), "fav, to rewatch");
    EXPECT_EQ(PlgAnimeList->AnimeInfobyID_my_tags(2), "");
    EXPECT_EQ(form->Rows(false)[0].Tags, "fav, to rewatch");
    EXPECT_FALSE(form->Rows(false)[0].Marked);
    EXPECT_EQ(form->Rows(false)[1].Tags, "");
    EXPECT_EQ(resultsOf({{EvTagsUpdated, Shown::Text}}), QStringList({"6037:fav, to rewatch", "6037:"}));
}

// Tags take the path of every other update: nothing is sent without a sign-in, the program is busy
// while a request is out, and an edit the service did not take stays in its row, marked, with the
// reason on the status line; the list keeps what the service holds.
TEST_F(TagsUpdate, AnEditNotTakenStaysInItsRowAndTheUserIsToldWhy) {
    bool busyWhileSent = false;
    fake.http().route("PATCH", "/v2/anime/{id}/my_list_status", [&](const FakeHttpServer::Request&) {
        busyWhileSent = Busy;
        return FakeHttpServer::Response::json(400, QJsonObject{{"error", "invalid_parameters"}});
    });
    mark(1, "new");
    const struct {
        const char* state;
        bool signedIn;
        int patchesSent;
        const char* told;
    } cases[] = {
        // The stored tokens no longer hold a sign-in (the service ended it).
        {"not signed in", false, 0, "Not signed in: press \"Sign in\" first"},
        {"signed in, refused", true, 1, "HTTP 400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        core->plugins.clear();
        api->AuthReady = c.signedIn;
        const qsizetype before = patches(2).size();
        form->ButtonTagsUpdate->click();
        EXPECT_EQ(patches(2).size() - before, c.patchesSent);
        EXPECT_EQ(busyWhileSent, c.patchesSent > 0);
        EXPECT_FALSE(Busy);
        EXPECT_EQ(PlgAnimeList->AnimeInfobyID_my_tags(2), "old");
        EXPECT_EQ(form->Rows(false)[1].Tags, "new");
        EXPECT_TRUE(form->Rows(false)[1].Marked);
        EXPECT_FALSE(form->Rows(false)[0].Marked);
        EXPECT_TRUE(form->StatusBar1->currentMessage().startsWith("Tags not updated for 1 of 1 entry: " +
                                                                  QString::fromUtf8(c.told)))
            << form->StatusBar1->currentMessage().toStdString();
        EXPECT_TRUE(resultsOf({{EvTagsUpdated, Shown::Code}}).isEmpty());
        EXPECT_EQ(resultsOf({{EvTagsUpdateFailed, Shown::Text}}), QStringList({"6049:Beta"}));
    }
}

TEST_F(TagsUpdate, MangaTagsGoToTheMangaEntry) {
    fake.putManga(FakeListService::mangaNode(21, "Gamma"), FakeListService::mangaListStatus("reading", 3));
    SendEvent(EvUpdateMangaTagsRequest, 21, 0, 0, "one, two", "Gamma", QString());
    const auto sent = fake.http().requests("PATCH", "/v2/manga/21/my_list_status");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].form().queryItemValue("tags", QUrl::FullyDecoded), "one,two");
    EXPECT_EQ(resultsOf({{EvMangaTagsUpdated, Shown::Text}}), QStringList({"7037:one, two"}));
}

// Tags holding blanks, as the service keeps them: the editor offers them comma-separated, a tag
// appended to that text goes out as exactly the user's tags, and the list's cache keeps the result.
TEST_F(TagsUpdate, AnAppendedTagKeepsTheOthersWholeAndTheCacheIsSaved) {
    const QString fromService = ParseListTags(QJsonObject{{"tags", QJsonArray{"seen twice", "comfy"}}});
    PlgAnimeList->CurrentAnimes.front()->my_tags = fromService;
    FillAnimeTags();
    ASSERT_EQ(form->Rows(false)[0].Tags, "seen twice, comfy");

    form->TagsListView->setCurrentItem(form->TagsListView->topLevelItem(0));
    dialogs.answer(Dialogs::IdOk, "seen twice, comfy, drama");
    form->EditSelectedRow(false);
    ASSERT_FALSE(dialogs.asked().isEmpty());
    EXPECT_EQ(dialogs.asked().back().value, "seen twice, comfy");
    form->ButtonTagsUpdate->click();

    const QList<QUrlQuery> sent = patches(1);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].queryItemValue("tags", QUrl::FullyDecoded), "seen twice,comfy,drama");
    EXPECT_EQ(tagsOf(1), QStringList({"seen twice", "comfy", "drama"}));
    EXPECT_EQ(PlgAnimeList->AnimeInfobyID_my_tags(1), "seen twice, comfy, drama");
    EXPECT_TRUE(TestUtil::waitUntil([] {
        return QString::fromUtf8(TestUtil::readAll(UserDir + "alist4.xml")).contains("<my_tags>seen twice, comfy, drama</my_tags>");
    }));
}

} // namespace
