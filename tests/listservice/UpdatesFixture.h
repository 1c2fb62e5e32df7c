#pragma once
// A signed-in program for list updates: the core as start-up leaves it (main window, tray,
// recording taskbar, every bus event recorded), the one API client talking to a loopback fake of
// the service, and a live anime list whose entries are also in the fake's list.
#include <QDate>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <utility>

#include "ApiFixture.h"
#include "core/AppCore.h"
#include "core/Settings.h"
#include "listservice/PluginAnimeList.h"
#include "support/CoreHarness.h"
#include "support/TestUtil.h"

class UpdatesFixture : public ApiFixture {
protected:
    struct Entry {
        int id = 0;
        QString title;
        int episodes = 12;
        int watched = 0;
        int status = 1; // 1 watching, 2 completed, 3 on hold, 4 dropped, 6 plan to watch
        int score = 0;
        bool rewatching = false;
        bool unknownEps = false;
    };

    void SetUp() override {
        ApiFixture::SetUp();
        core = std::make_unique<CoreHarness>();
        UserDir = dir.path() + QLatin1Char('/');
        signedIn();
        MALApi = api.get();
        new TPlgAnimeList();
    }

    void TearDown() override {
        TPlgAnimeList* list = PlgAnimeList;
        PlgAnimeList = nullptr;
        delete list;
        MALApi = nullptr;
        core.reset();
    }

    // Puts the entry in the live list and in the service's list.
    TAnime& put(const Entry& e) {
        auto a = std::make_unique<TAnime>();
        a->series_animedb_id = e.id;
        a->show_title = e.title;
        a->my_id = e.id + 1000;
        a->data_UnknownEps = e.unknownEps;
        a->data_RealEps = e.unknownEps ? 0 : e.episodes;
        a->series_episodes = e.unknownEps ? e.watched + 10 : e.episodes;
        a->my_watched_episodes = e.watched;
        a->my_status = e.status;
        a->my_score = e.score;
        a->my_rewatching = e.rewatching;
        a->my_start_date = e.watched > 0 ? QDate(2024, 1, 5) : MALNoDate;
        a->my_finish_date = MALNoDate;
        a->BuildNameKeys();
        static const char* words[] = {"", "watching", "completed", "on_hold", "dropped", "", "plan_to_watch"};
        QJsonObject status = FakeListService::animeListStatus(words[e.status], e.watched, e.score);
        status.insert("is_rewatching", e.rewatching);
        if (e.watched == 0) status.remove("start_date");
        fake.putAnime(FakeListService::animeNode(e.id, e.title), status);
        PlgAnimeList->CurrentAnimes.push_back(std::move(a));
        return *PlgAnimeList->CurrentAnimes.back();
    }

    // The form of every PATCH of the entry's list status, in order.
    QList<QUrlQuery> patches(int id) {
        QList<QUrlQuery> out;
        for (const auto& r : fake.http().requests("PATCH", QStringLiteral("/v2/anime/%1/my_list_status").arg(id)))
            out << r.form();
        return out;
    }

    static QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }
    // A date result event of today as results() shows it.
    static QString todayEvent(int ev) {
        const QDate d = QDate::currentDate();
        return QStringLiteral("%1:%2-%3-%4").arg(ev).arg(d.year()).arg(d.month()).arg(d.day());
    }

    // How results() shows a result event: "code:v2", "code:year-month-day" (st1 to st3),
    // "code:st1", or the code alone.
    enum class Shown { Value, Date, Text, Code };
    // The result events of `codes` the bus delivered, in order, each as its code says.
    QStringList resultsOf(std::initializer_list<std::pair<int, Shown>> codes) const {
        QStringList out;
        for (const auto& c : core->events()) {
            for (const auto& [ev, shown] : codes) {
                if (c.ev != ev)
                    continue;
                const QString code = QString::number(ev);
                switch (shown) {
                case Shown::Value: out << code + QStringLiteral(":%1").arg(c.v2); break;
                case Shown::Date: out << code + ":" + c.st1 + "-" + c.st2 + "-" + c.st3; break;
                case Shown::Text: out << code + ":" + c.st1; break;
                case Shown::Code: out << code; break;
                }
            }
        }
        return out;
    }

    TestUtil::TempDir dir;
    std::unique_ptr<CoreHarness> core;
};
