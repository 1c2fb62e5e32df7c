// The title matchers and one recognition round over a small fixture list.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include <set>

#include "core/Settings.h"
#include "playback/AnimeFixture.h"
#include "listservice/TAnimeObject.h"
#include "playback/PluginRecognition.h"
#include "playback/SeasonSpellings.h"
#include "playback/TitleWords.h"
#include "support/ScriptedDialogs.h"

namespace {

using AnimeFixture::fixtureList;

enum Which { M1, M2, M3, M4, M5, M6, M7 };

struct MatchCase {
    const char* label;
    Which matcher;
    const char* name;
    int npEp = 1;
    int ttEp = -1;
    int maxEps = -1;
    bool limit1 = false;
    bool folderMode = false;
    int singleId = 0; // 0: whole list
    MatchStatusFilters filters{};
    int expected = -1;
};

int run(const TitleMatcher& m, const MatchCase& c) {
    const QString n = QString::fromUtf8(c.name);
    const bool single = c.singleId != 0;
    switch (c.matcher) {
    case M1:
        return m.Match1(n, c.ttEp, c.npEp, c.maxEps, c.limit1, c.folderMode, single, c.singleId);
    case M2:
        return m.Match2(n, c.ttEp, c.npEp, c.maxEps, c.limit1, c.folderMode, single, c.singleId);
    case M3:
        return m.Match3(n, c.ttEp, c.npEp, c.maxEps, nullptr, c.limit1, c.folderMode, single, c.singleId,
                        nullptr);
    case M4:
        return m.Match4(n, c.ttEp, c.npEp, c.maxEps, nullptr, c.limit1, c.folderMode, single, c.singleId,
                        nullptr);
    case M5:
        return m.Match5(n, c.ttEp, c.npEp, c.maxEps, c.limit1, c.folderMode, single, c.singleId);
    case M6:
        return m.Match6(n, c.ttEp, c.npEp, c.maxEps, c.limit1, c.folderMode, single, c.singleId);
    case M7:
        return m.Match7(n, c.ttEp, c.npEp, c.maxEps, c.limit1, c.folderMode, single, c.singleId);
    }
    return 0;
}

MatchStatusFilters without(bool MatchStatusFilters::*field) {
    MatchStatusFilters f;
    f.*field = false;
    return f;
}

TEST(TitleMatchers, Table) {
    const TitleMatcher::Entries list = fixtureList();
    const MatchCase cases[] = {
        {"exact title, any case", M1, "Show NAME", 5, -1, -1, false, false, 0, {}, 101},
        {"title not in list", M1, "other show", 1, -1, -1, false, false, 0, {}, -1},
        {"episode above known count stops the walk", M1, "show name", 13, -1, -1, false, false, 0, {}, -1},
        {"any episode for unknown count", M1, "show name extended", 900, -1, -1, false, false, 0, {}, 105},
        {"episode 0 never matches", M1, "show name", 0, -1, -1, false, false, 0, {}, -1},
        {"already watched", M1, "show name", 5, 5, -1, false, false, 0, {}, -2},
        {"not yet watched", M1, "show name", 6, 6, -1, false, false, 0, {}, 101},
        {"season variant chain reaches 'season 2'", M1, "xyz 2nd", 1, -1, -1, false, false, 0, {}, 104},
        {"season variant from s2", M1, "xyz s2", 1, -1, -1, false, false, 0, {}, 104},
        {"not yet aired is skipped", M1, "future show", 1, -1, -1, false, false, 0, {}, -1},
        {"folder mode ignores airing status", M1, "future show", 1, -1, -1, false, true, 0, {}, 106},
        {"one-episode limit", M1, "show name", 1, -1, -1, true, false, 0, {}, -1},
        {"episode count must equal MaxEps", M1, "show name", 1, -1, 12, false, false, 0, {}, 101},
        {"other MaxEps", M1, "show name", 1, -1, 13, false, false, 0, {}, -1},
        {"single id: other entry", M1, "show name", 1, -1, -1, false, false, 102, {}, -1},
        {"single id: that entry", M1, "show name", 1, -1, -1, false, false, 101, {}, 101},
        {"watching filtered out", M1, "show name", 1, -1, -1, false, false, 0,
         without(&MatchStatusFilters::Watching), -1},
        {"completed filtered out", M1, "kanon", 1, -1, -1, false, false, 0,
         without(&MatchStatusFilters::Completed), -1},
        {"on hold filtered out", M1, "xyz season 2", 1, -1, -1, false, false, 0,
         without(&MatchStatusFilters::OnHold), -1},
        {"plan to watch filtered out", M1, "working!!", 1, -1, -1, false, false, 0,
         without(&MatchStatusFilters::PlanToWatch), -1},
        {"folder mode ignores status filters", M1, "kanon", 1, -1, -1, false, true, 0,
         without(&MatchStatusFilters::Completed), 102},
        {"synonym", M2, "kanon 2006", 1, -1, -1, false, false, 0, {}, 102},
        {"synonym whose title would be out of range", M2, "show name", 13, -1, -1, false, false, 0, {}, 105},
        {"letters only", M5, "working", 1, -1, -1, false, false, 0, {}, 103},
        {"letters without blanks", M5, "showname", 1, -1, -1, false, false, 0, {}, 101},
        {"synonym letters only", M6, "wagnaria", 1, -1, -1, false, false, 0, {}, 103},
        {"key words pick the most shared",
         M3,
         "show name extended edition",
         1,
         -1,
         -1,
         false,
         false,
         0,
         {},
         105},
        {"short key words only", M3, "a b", 1, -1, -1, false, false, 0, {}, -1},
        {"key words, watched", M3, "show name extended edition", 1, 40, -1, false, false, 0, {}, -2},
        {"synonym key words", M4, "kanon kyoto animation remake", 1, -1, -1, false, false, 0, {}, 102},
        {"title start of several words", M7, "show name ext", 1, -1, -1, false, false, 0, {}, 105},
        {"a start leaving out the title's number", M7, "xyz season", 1, -1, -1, false, false, 0, {}, -1},
        {"one word is not enough for a start", M7, "xyz", 1, -1, -1, false, false, 0, {}, -1},
        {"start longer than the title", M7, "show name extra", 1, -1, -1, false, false, 0, {}, -1},
        {"start equal in case folding only", M7, "\u017Fhow name", 1, -1, -1, false, false, 0, {}, 101},
    };
    for (const MatchCase& c : cases) {
        const TitleMatcher m(&list, c.filters);
        EXPECT_EQ(run(m, c), c.expected) << c.label;
    }
    // One matcher asked every case in turn answers each as a fresh one: what it keeps of the
    // name it read last is that name's.
    const TitleMatcher shared(&list, {});
    for (const MatchCase& c : cases) {
        const MatchStatusFilters& f = c.filters;
        if (f.Watching && f.OnHold && f.PlanToWatch && f.Completed) {
            EXPECT_EQ(run(shared, c), c.expected) << c.label << " (one matcher for all)";
        }
    }
    // (outside a round a name is also compared without its year; within one the round does so)
    const auto match1 = [&](const char* name) { return shared.Match1(name, -1, 1, -1, false, false, false, 0); };
    EXPECT_EQ(match1("show name 2019"), 101);
    shared.SetRoundYear(0);
    EXPECT_EQ(match1("show name 2019"), -1) << "within a round";
    shared.SetRoundYear(std::nullopt);
    EXPECT_EQ(match1("show name 2019"), 101) << "after the round";
}

// Names longer than a few hundred characters: one that starts a longer title still starts it, and
// one longer than every title starts none.
TEST(TitleMatchers, LongNames) {
    QStringList words;
    for (int i = 0; i < 40; ++i)
        words << QStringLiteral("Kotoba%1").arg(i);
    const QString title = words.join(u' ');
    ASSERT_GT(title.size(), 300);
    TitleMatcher::Entries list;
    list.push_back(AnimeFixture::makeEntry(7, title));
    list.push_back(AnimeFixture::makeEntry(8, QStringLiteral("Short Title")));
    const TitleMatcher m(&list, {});
    const QString start = words.mid(0, 36).join(u' ');
    ASSERT_GT(start.size(), 256);
    for (const bool folder : {false, true}) {
        EXPECT_EQ(m.Match7(start, -1, 1, -1, false, folder, false, 0), 7) << folder;
        EXPECT_EQ(m.Match7(u' ' + start + u' ', -1, 1, -1, false, folder, false, 0), 7) << folder;
        EXPECT_EQ(m.Match7(title + QStringLiteral(" Kotoba40"), -1, 1, -1, false, folder, false, 0), -1) << folder;
    }
    EXPECT_EQ(m.Match1(title.toUpper(), -1, 1, -1, false, false, false, 0), 7);
}

// The matchers' lower-casing gives what Qt's case tables give, in every script, the caseless
// blocks it reads itself (CJK, kana, Hangul) each character of them.
TEST(TitleMatchers, LowerCasingAsQtDoes) {
    const char* const texts[] = {
        "", "show name", "SHOW NAME 2ND SEASON", "Show 第2期 Ｓｈｏｗ", "ÉCOLE Überall", "ΑΒΓ Σ",
        "İstanbul", "中文 DE", "\xf0\x90\x90\x80 deseret", "한국어 TV", "ＡＢＣ", "kana カナ ひらがな X",
    };
    for (const char* t : texts) {
        const QString text = QString::fromUtf8(t);
        EXPECT_EQ(TitleWords::lowerCased(text), text.toLower()) << t;
        EXPECT_EQ(TitleWords::lowerCased(QStringLiteral("Ab ") + text), (QStringLiteral("Ab ") + text).toLower()) << t;
    }
    for (const auto& [from, to] : {std::pair<char16_t, char16_t>{0x3000, 0x9FFF}, {0xAC00, 0xD7A3}})
        for (char16_t c = from; c <= to; ++c) {
            const QString text = QStringLiteral("A") + QChar(c);
            ASSERT_EQ(TitleWords::lowerCased(text), text.toLower()) << int(c);
        }
}

// A name that keeps no letter or digit once reduced compares with nothing, and "!" tells two
// titles apart.
TEST(TitleMatchers, ReducedToNothingAndExclamationMarks) {
    TitleMatcher::Entries list;
    const struct {
        int id;
        const char* title;
        const char* synonym;
    } entries[] = {{1, "Show!", ""}, {2, "Show!!", ""}, {3, "\u3072\u3060\u307E\u308A", "\u3051\u3044\u304A\u3093"}};
    for (const auto& e : entries)
        list.push_back(AnimeFixture::makeEntry(e.id, QString::fromUtf8(e.title),
                                               *e.synonym ? QStringList{QString::fromUtf8(e.synonym)} : QStringList{}));
    const MatchCase cases[] = {
        {"script the reduction drops", M5, "\u9032\u6483", 1, -1, -1, false, false, 0, {}, -1},
        {"same, blanks around", M5, " \u9032 \u6483 ", 1, -1, -1, false, false, 0, {}, -1},
        {"same, against synonyms", M6, "\u9032\u6483", 1, -1, -1, false, false, 0, {}, -1},
        {"punctuation only", M5, "!!", 1, -1, -1, false, false, 0, {}, -1},
        {"the title itself", M1, "\u3072\u3060\u307E\u308A", 1, -1, -1, false, false, 0, {}, 3},
        {"one mark", M1, "show!", 1, -1, -1, false, false, 0, {}, 1},
        {"two marks", M1, "show!!", 1, -1, -1, false, false, 0, {}, 2},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(run(TitleMatcher(&list, {}), c), c.expected) << c.label;

    // The whole round: the parse keeps both marks, so the first matcher finds the right entry.
    const TitleMatcher m(&list, {});
    for (const auto& [media, id] : {std::pair{"[Grp] Show!! - 02.mkv", 2}, std::pair{"[Grp] Show! - 02.mkv", 1},
                                    std::pair{"\u9032\u6483 03.mkv", -1}}) {
        NameEpSet r;
        ParseReleaseName(QString::fromUtf8(media), r);
        EXPECT_EQ(RecognizeMedia(m, QString::fromUtf8(media), r, 1, false), id) << media;
    }
}

TEST(TitleMatchers, NoListMeansNoMatch) {
    const TitleMatcher m(nullptr, {});
    int ep = 0;
    EXPECT_EQ(m.Match1("show name", -1, 1, -1, false, false, false, 0), -1);
    EXPECT_EQ(m.Match3("show name extended", -1, 1, -1, nullptr, false, false, false, 0, nullptr), -1);
    EXPECT_EQ(m.MatchID("x [MID#101#5#].mkv", -1, ep), -2);
}

TEST(TitleMatchers, FolderModeOnlyPicksCandidatesOfTheGivenIds) {
    const TitleMatcher::Entries list = fixtureList();
    const TitleMatcher m(&list, {});
    QTreeWidget ids;
    new QTreeWidgetItem(&ids, QStringList{"101"});
    // Both "show name" entries share words; only 101 is offered.
    EXPECT_EQ(m.Match3("show name extended edition", -1, 1, -1, nullptr, false, true, false, 0, &ids), 101);
    ids.clear();
    new QTreeWidgetItem(&ids, QStringList{"999"});
    EXPECT_EQ(m.Match3("show name extended edition", -1, 1, -1, nullptr, false, true, false, 0, &ids), -1);
    // Without folder mode the best candidate wins whatever the list holds.
    EXPECT_EQ(m.Match3("show name extended edition", -1, 1, -1, nullptr, false, false, false, 0, &ids), 105);
}

TEST(TitleMatchers, WordListsOfTheCallerReplaceTheName) {
    const TitleMatcher::Entries list = fixtureList();
    const TitleMatcher m(&list, {});
    const QStringList words{"kanon", "kyoto", "animation"};
    EXPECT_EQ(m.Match4("kanon", -1, 1, -1, &words, false, false, false, 0, nullptr), 102);
}

TEST(TitleMatchers, SynonymCountMismatchIsReportedThroughTheDialogs) {
    TitleMatcher::Entries list = fixtureList();
    list[1]->process_series_synonym_CleanW.removeLast(); // keys no longer built from all synonyms
    ScriptedDialogs dialogs;
    const TitleMatcher m(&list, {});
    EXPECT_EQ(m.Match2("kanon 2006", -1, 1, -1, false, false, false, 0), 102);
    ASSERT_GE(dialogs.count(), 1);
    EXPECT_EQ(dialogs.asked().first().text, "MisMatch: Kanon");
}

TEST(TitleMatchers, IdTags) {
    const TitleMatcher::Entries list = fixtureList();
    struct Case {
        const char* name;
        int check;
        MatchStatusFilters filters;
        int expected;
        int episode;
    } cases[] = {
        {"[G] Show - 05 [MID#101#7#].mkv", -1, {}, 101, 7},
        {"[g] show - 05 [mid#101#7#].mkv", -1, {}, 101, 7},
        {"[G] Show - 05 [MID#101#].mkv", -1, {}, -1, 0},   // no episode: no tag
        {"[G] Show - 05 [MID#999#3#].mkv", -1, {}, -2, 0}, // not in the list
        {"[G] Show - 05 [MID#106#3#].mkv", -1, {}, -2, 0}, // not yet aired
        {"[G] Show - 05 [MID#101#7#].mkv", 5, {}, -2, 0},  // watched 5, not below 5
        {"[G] Show - 05 [MID#101#7#].mkv", 6, {}, 101, 7},
        {"[G] Show - 05 [MID#101#7#].mkv", 0, {}, -1, 0},
        {"[G] Show - 05 [MID#101#7#].mkv", -1, without(&MatchStatusFilters::Watching), -2, 0},
        {"", -1, {}, -1, 0},
    };
    for (const Case& c : cases) {
        const TitleMatcher m(&list, c.filters);
        int ep = 0;
        EXPECT_EQ(m.MatchID(QString::fromUtf8(c.name), c.check, ep), c.expected) << c.name << " " << c.check;
        EXPECT_EQ(ep, c.episode) << c.name;
    }
}

TEST(TitleMatchers, SeasonVariantChain) {
    QString s = "xyz 2nd";
    QStringList seen;
    while (NextSeasonVariant(s))
        seen << s;
    EXPECT_EQ(seen, (QStringList{"xyz s2", "xyz 2nd season", "xyz season 2", "xyz second season"}));
    QString plain = "2nd";
    EXPECT_FALSE(NextSeasonVariant(plain));
    EXPECT_EQ(plain, "2nd");
}

// A name is read for its season without splitting all of it where it holds no word "season" or
// "s2": the words and the answer are those of a reading of every word.
TEST(TitleMatchers, SeasonSpellingOfATextReadsAsEveryWord) {
    const QString many = QString("ep 1 ").repeated(2000);
    const QString cases[] = {
        "abc 2",        "b 2",           "abc part 2",   "abc cour 3",     "abc ii",       "a part ii",
        "abc 3rd",      "abc 2nd season", "abc second season", "abc s2 ep 5", "abc season 3 x", "abc 02",
        "abc  3  ",     "abc",           "",             "   ",            "abc sx 2",     "s2 abc",
        many + "iii",   many + "part 2", many + "3",     many + "s4 x",    many,           many + "x season 2 y",
    };
    for (const QString& name : cases) {
        QList<QStringView> all;
        for (QStringView w : QStringView(name).tokenize(u' ', Qt::SkipEmptyParts))
            all.push_back(w);
        const TitleWords::SeasonSpelling expected = TitleWords::seasonSpellingOf(all);
        QList<QStringView> words;
        const TitleWords::SeasonSpelling s = TitleWords::seasonSpellingOfText(name, words);
        EXPECT_EQ(s.season, expected.season) << name.right(40).toStdString();
        if (expected.season > 1) {
            EXPECT_EQ(s.from, expected.from) << name.right(40).toStdString();
            EXPECT_EQ(s.to, expected.to) << name.right(40).toStdString();
            EXPECT_EQ(words, all) << name.right(40).toStdString();
        }
    }
}

TEST(TitleMatchers, NamedSeasonReadsTheSeasonATitleNames) {
    const struct {
        const char* text;
        int season;
    } cases[] = {
        {"vinland saga s3", 3},        {"vinland saga s03", 3},       {"abc season 2", 2},
        {"abc 2nd season", 2},         {"abc 3rd season part 2", 3},  {"abc third season", 3},
        {"abc 2nd", 2},                {"mob psycho 100 ii", 2},      {"mob psycho 100 iii", 3},
        {"abc iv", 4},                 {"abc s1", 1},                 {"spy x family", 0},
        {"mob psycho 100", 0},         {"steins gate 0", 0},          {"2nd abc", 0},
        {"ii abc", 0},                 {"abc 2nd half", 0},           {"abc season", 0},
        {"sao", 0},                    {"abc sx", 0},                 {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NamedSeason(QString::fromUtf8(c.text)), c.season) << c.text;
}

// Each season spelling is tried over the whole list before the next: an earlier spelling wins
// over an entry higher in the list that only a later spelling matches.
TEST(TitleMatchers, AnEarlierSeasonSpellingWinsOverAnEarlierEntry) {
    struct Spec {
        int id;
        const char* title;
        QStringList synonyms;
    };
    const Spec specs[] = {
        {201, "Abc Second Season", {}},    // the fifth spelling
        {202, "Abc Season 2", {}},         // the fourth
        {205, "Other", {"Abc Season 2"}},  // a synonym: the fourth
        {203, "Other", {"Abc 2nd Season"}}, // a synonym: the third
        {206, "Other", {"Abc: Season 2"}},  // a synonym reducing to the fourth
        {207, "Other", {"Abc S2."}},        // a synonym reducing to the second
        {204, "Abc S2!", {}},               // reduces to the second
        {208, "Ab", {"Ab"}},                // shorter than every spelling
    };
    TitleMatcher::Entries list;
    for (const Spec& s : specs)
        list.push_back(AnimeFixture::makeEntry(s.id, QString::fromUtf8(s.title), s.synonyms));
    const TitleMatcher m(&list, MatchStatusFilters{});
    const struct {
        Which matcher;
        const char* name;
        int expected;
    } cases[] = {
        {M1, "Abc 2nd", 202},          {M1, "Abc Season 2", 202}, {M1, "Abc 2", -1},
        {M2, "Abc 2nd", 207},          {M2, "Abc 2nd Season", 203}, {M2, "Abc Season 2", 205},
        {M5, "Abc 2nd", 204},          {M5, "Abc Season 2", 202}, {M6, "Abc 2nd", 207},
        {M6, "Abc 2nd Season", 203},   {M5, "Ab 2nd", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(m, {"", c.matcher, c.name, 1, -1, -1, false, false, 0, {}, 0}), c.expected)
            << c.matcher << " " << c.name;
}

// The word matchers read the marks kept with each entry's key words to pass over most entries;
// over varied lists and names they pick what they pick when the marks are stale and the words
// themselves are compared (shared words, joined words within each other, repeated words, case,
// digits, letters beyond ASCII, watched entries and episode counts).
TEST(TitleMatchers, KeptWordMarksPickAsTheWordsThemselves) {
    const char* const pool[] = {"Kanon",  "Clannad",   "After",    "Story",     "ClannadAfter", "Toradora",
                                "Tora",   "Dora",      "Steins",   "Gate",      "Zero",         "SteinsGate",
                                "Season", "2nd",       "2020",     "Kyoto",     "Animation",    "\u9032\u6483",
                                "\u5DE8\u4EBA", "Kanon!!", "kANON", "Dora Tora"};
    constexpr int nPool = int(sizeof(pool) / sizeof(pool[0]));
    const auto title = [&](int seed, int words) {
        QStringList t;
        for (int w = 0; w < words; ++w)
            t << QString::fromUtf8(pool[(seed * 7 + w * (5 + seed / 4) + seed / 3) % nPool]);
        return t.join(' ');
    };
    TitleMatcher::Entries marked, stale;
    // (each key once: entries of one key are told apart by other rules than the word comparison)
    std::set<QString> keys;
    for (int i = 0; i < 120; ++i) {
        const auto keyOf = [](const QString& t) { return CleanTitleChars(t).toLower(); };
        const QString own = title(i, 1 + i % 4);
        if (keys.count(keyOf(own))) continue;
        keys.insert(keyOf(own));
        QStringList synonyms;
        for (const QString& s : i % 3 == 0 ? QStringList{title(i + 11, 1 + i % 3), title(i + 5, 2)} : QStringList{})
            if (keys.insert(keyOf(s)).second) synonyms << s;
        auto a = AnimeFixture::makeEntry(1000 + i, own, synonyms, i % 5 == 0 ? 0 : 12, 1, 2, i % 7);
        auto b = std::make_unique<TAnime>(*a);
        b->nameKeyMarks = WordListMarks();
        for (WordListMarks& m : b->synonymKeyMarks)
            m = WordListMarks();
        marked.push_back(std::move(a));
        stale.push_back(std::move(b));
    }
    QStringList names;
    for (const auto& e : marked) {
        names << e->show_title.toLower();
        for (const QString& s : e->series_synonym)
            names << s.toLower();
    }
    for (int i = 0; i < nPool; ++i)
        for (int words = 1; words <= 4; ++words)
            names << title(i, words).toLower();
    names << "clannadafter story" << "clannad afterstory" << "toradora" << "tora dora" << "steins gate zero"
          << "steinsgate zero" << "kanon kyoto animation" << "season 2020 kanon" << "kanon!! kanon"
          << "doratora" << "clannadafterstory" << "kanon kanon" << "story story clannad" << "gate gate zero";
    const TitleMatcher withMarks(&marked, {}), withWords(&stale, {});
    std::set<int> answers;
    for (const QString& name : names)
        for (const int watched : {-1, 3})
            for (const int episode : {1, 13}) {
                const int m3 = withWords.Match3(name, watched, episode, -1, nullptr, false, false, false, 0, nullptr);
                const int m4 = withWords.Match4(name, watched, episode, -1, nullptr, false, false, false, 0, nullptr);
                EXPECT_EQ(withMarks.Match3(name, watched, episode, -1, nullptr, false, false, false, 0, nullptr), m3)
                    << name.toStdString() << " " << watched << " " << episode;
                EXPECT_EQ(withMarks.Match4(name, watched, episode, -1, nullptr, false, false, false, 0, nullptr), m4)
                    << name.toStdString() << " " << watched << " " << episode;
                answers.insert(m3);
                answers.insert(m4);
            }
    // The table reaches both kinds of answer and many entries.
    EXPECT_TRUE(answers.count(-1) && answers.count(-2));
    EXPECT_GT(answers.size(), 10u);
}

// The word matchers find an entry's keys through an index of the list made once for the list's
// keys: every change of the keys that a matcher made afterwards reads (a title renamed, synonyms
// given, an entry added, removed, moved, copied over, merged from a fetch or replaced by a copy in
// its place, another list loaded in the same place) is seen by it, and a name the list no longer
// holds is not found.
TEST(TitleMatchers, WordMatchersSeeEveryChangeOfTheListKeys) {
    TitleMatcher::Entries list;
    for (int i = 0; i < 30; ++i)
        list.push_back(AnimeFixture::makeEntry(100 + i, QStringLiteral("Filler Words Number %1").arg(i)));
    list.push_back(AnimeFixture::makeEntry(7, QStringLiteral("Kurogane Hanabira Tsukiyo")));
    const auto m3 = [&](const char* name) {
        // (a matcher per round, as the program makes one)
        return TitleMatcher(&list, {}).Match3(QString::fromUtf8(name), -1, 1, -1, nullptr, false, false, false, 0,
                                              nullptr);
    };
    const auto m4 = [&](const char* name) {
        return TitleMatcher(&list, {}).Match4(QString::fromUtf8(name), -1, 1, -1, nullptr, false, false, false, 0,
                                              nullptr);
    };
    ASSERT_EQ(m3("Kurogane Hanabira Tsukiyo"), 7);
    EXPECT_EQ(m3("Shirogane Kazeyomi Yoru"), -1);

    TAnime& entry = *list.back();
    entry.show_title = QStringLiteral("Shirogane Kazeyomi Yoru");
    entry.BuildNameKeys();
    EXPECT_EQ(m3("Shirogane Kazeyomi Yoru"), 7) << "renamed";
    EXPECT_EQ(m3("Kurogane Hanabira Tsukiyo"), -1) << "renamed";

    entry.series_synonym = {QStringLiteral("Midnight Garden Letters")};
    entry.data_hassynonym = true;
    entry.BuildSynonymKeys();
    EXPECT_EQ(m4("Midnight Garden Letters"), 7) << "synonym given";

    list.insert(list.begin() + 3, AnimeFixture::makeEntry(8, QStringLiteral("Aozora Umibe Sentaku")));
    EXPECT_EQ(m3("Aozora Umibe Sentaku"), 8) << "added";
    EXPECT_EQ(m3("Shirogane Kazeyomi Yoru"), 7) << "after an added entry";

    list.erase(list.begin() + 3);
    EXPECT_EQ(m3("Aozora Umibe Sentaku"), -1) << "removed";
    EXPECT_EQ(m3("Shirogane Kazeyomi Yoru"), 7) << "after a removed entry";

    // (the keys below change without a key of the list's own being built)
    std::swap(list[0], list.back());
    EXPECT_EQ(m3("Shirogane Kazeyomi Yoru"), 7) << "moved";
    EXPECT_EQ(m3("Filler Words Number 0"), 100) << "moved";
    std::swap(list[0], list.back());

    const TitleMatcher::Entries spare = [] {
        TitleMatcher::Entries l;
        l.push_back(AnimeFixture::makeEntry(7, QStringLiteral("Tsukiakari Ressha Nikki")));
        l.push_back(AnimeFixture::makeEntry(7, QStringLiteral("Yukimichi Tanpopo Gakuen")));
        l.push_back(AnimeFixture::makeEntry(7, QStringLiteral("Hanabi Kaidan Monogatari")));
        return l;
    }();
    *list.back() = *spare[0];
    EXPECT_EQ(m3("Tsukiakari Ressha Nikki"), 7) << "copied over";
    EXPECT_EQ(m3("Shirogane Kazeyomi Yoru"), -1) << "copied over";

    list.back()->Assign(*spare[1], true, true);
    EXPECT_EQ(m3("Yukimichi Tanpopo Gakuen"), 7) << "merged from a fetch";
    EXPECT_EQ(m3("Tsukiakari Ressha Nikki"), -1) << "merged from a fetch";

    // (a copy made after the entry is freed may take its place at the same address)
    list.back().reset();
    list.back() = std::make_unique<TAnime>(*spare[2]);
    EXPECT_EQ(m3("Hanabi Kaidan Monogatari"), 7) << "replaced by a copy";
    EXPECT_EQ(m3("Yukimichi Tanpopo Gakuen"), -1) << "replaced by a copy";

    TitleMatcher::Entries other;
    other.push_back(AnimeFixture::makeEntry(9, QStringLiteral("Hoshikuzu Tegami Kissaten")));
    list = std::move(other);
    EXPECT_EQ(m3("Hoshikuzu Tegami Kissaten"), 9) << "another list";
    EXPECT_EQ(m3("Shirogane Kazeyomi Yoru"), -1) << "another list";
}

// One poll's matching, parse included, at the four recognition levels.
TEST(RecognitionRound, LevelsDecideWhichMatchersRun) {
    const TitleMatcher::Entries list = fixtureList();
    const TitleMatcher m(&list, {});
    struct Case {
        const char* media;
        int level;
        bool onlyTags;
        int expected;
        const char* episode;
    } cases[] = {
        {"[Group] Show Name - 05 [720p].mkv", 4, false, 101, "05"},
        {"[Group] Working - 03 [720p].mkv", 4, false, -1, "03"},
        {"[Group] Working - 03 [720p].mkv", 3, false, 103, "03"},
        {"[Group] Show Name Extended Edition - 02.mkv", 3, false, -1, "02"},
        {"[Group] Show Name Extended Edition - 02.mkv", 2, false, 105, "02"},
        {"[Group] Kanon Kyoto Animation Remake - 02.mkv", 2, false, -1, "02"},
        {"[Group] Kanon Kyoto Animation Remake - 02.mkv", 1, false, 102, "02"},
        {"[Group] Show Name - 13 [720p].mkv", 4, false, -1, "13"},
        // the title fits but cannot hold episode 13: no looser matcher is asked
        {"[Group] Show Name - 13 [720p].mkv", 3, false, -1, "13"},
        {"[Group] Xyz 2nd - 04.mkv", 4, false, 104, "04"},
        {"[Group] Kanon - 05 [MID#101#7#].mkv", 1, false, 101, "7"},
        {"[Group] Show Name - 05 [MID#999#7#].mkv", 1, false, -2, "05"},
        {"[Group] Show Name - 05 [720p].mkv", 1, true, -1, "05"},
    };
    for (const Case& c : cases) {
        NameEpSet r;
        const QString media = QString::fromUtf8(c.media);
        ParseReleaseName(media, r);
        EXPECT_EQ(RecognizeMedia(m, media, r, c.level, c.onlyTags), c.expected)
            << c.media << " level " << c.level;
        EXPECT_EQ(r.Ep, c.episode) << c.media;
    }
}

} // namespace
