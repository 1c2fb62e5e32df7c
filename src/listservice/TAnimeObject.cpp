#include "listservice/TAnimeObject.h"

#include "core/MyStrStuff.h"
#include "playback/PluginRecognition.h"
#include "playback/ReleaseParser.h"

#include <QVarLengthArray>

#include <algorithm>

namespace {

QString seasonWord(const QString& apiSeason)
{
    QString word = apiSeason;
    if (!word.isEmpty() && word.at(0) >= QLatin1Char('a') && word.at(0) <= QLatin1Char('z'))
        word[0] = QChar(word.at(0).unicode() - 'a' + 'A');
    return word;
}

// The text in lower case. Titles are mostly plain ASCII, whose lower case needs no table.
QString lowerCase(QString s)
{
    if (!std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return s.toLower();
    for (QChar& c : s) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return s;
}

// Copies a text unless the target holds the same one already (null and empty count apart
// here). An update from the service mostly brings the texts the entry has: keeping them spares
// freeing the entry's own copies.
void takeText(QString& to, const QString& from)
{
    if (to.isNull() != from.isNull() || !SameText(to, from))
        to = from;
}

bool sameTextAndNull(const QString& a, const QString& b)
{
    return a.isNull() == b.isNull() && SameText(a, b);
}

void takeTexts(QStringList& to, const QStringList& from)
{
    if (to.size() != from.size() || !std::equal(to.cbegin(), to.cend(), from.cbegin(), sameTextAndNull))
        to = from;
}

void takeTextLists(QList<QStringList>& to, const QList<QStringList>& from)
{
    const auto same = [](const QStringList& a, const QStringList& b) {
        return a.size() == b.size() && std::equal(a.cbegin(), a.cend(), b.cbegin(), sameTextAndNull);
    };
    if (to.size() != from.size() || !std::equal(to.cbegin(), to.cend(), from.cbegin(), same))
        to = from;
}

// The word marks of key word lists just taken: this entry's own marks while they still describe
// its lists (the lists were kept), else the source's, made for the lists now shared with it.
void takeMarks(QList<WordListMarks>& to, const QList<QStringList>& lists, const QList<WordListMarks>& from)
{
    bool current = to.size() == lists.size();
    for (qsizetype i = 0; current && i < to.size(); ++i)
        current = to[i].describes(lists[i]);
    if (!current)
        to = from;
}

} // namespace

TAnime::TAnime() = default;

QString TAnime::DisplayName() const
{
    return pd_NameOverride.isEmpty() ? show_title : pd_NameOverride;
}

void TAnime::Assign(const TAnime& src, bool PreserveLocalData, bool UpdateMode)
{
    TitleKeyChanges::note();
    series_animedb_id = src.series_animedb_id;
    takeText(show_title, src.show_title);
    takeTexts(series_synonym, src.series_synonym);
    series_type = src.series_type;
    series_episodes = src.series_episodes;
    series_airingstatus = src.series_airingstatus;
    takeText(series_imageurl, src.series_imageurl);
    series_start = src.series_start;
    series_end = src.series_end;
    takeText(apiSeason, src.apiSeason);
    apiSeasonYear = src.apiSeasonYear;
    takeText(series_genres, src.series_genres);
    takeText(series_related, src.series_related);
    takeText(series_imageurl_simple, src.series_imageurl_simple);
    my_id = src.my_id;
    my_watched_episodes = src.my_watched_episodes;
    my_start_date = src.my_start_date;
    my_finish_date = src.my_finish_date;
    my_score = src.my_score;
    my_status = src.my_status;
    my_rewatching = src.my_rewatching;
    takeText(my_tags, src.my_tags);
    my_last_updated = src.my_last_updated;
    data_hassynonym = src.data_hassynonym;
    data_UnknownEps = src.data_UnknownEps;
    data_RealEps = src.data_RealEps;
    takeTexts(process_series_synonym_CleanW, src.process_series_synonym_CleanW);
    takeTexts(process_series_synonym_4chars, src.process_series_synonym_4chars);
    takeTextLists(process_series_synonym_4chars_delimited, src.process_series_synonym_4chars_delimited);
    takeMarks(synonymKeyMarks, process_series_synonym_4chars_delimited, src.synonymKeyMarks);
    SeasonProcessed = src.SeasonProcessed;
    takeText(Season, src.Season);

    // An override's own name keys survive an update from the service.
    if (!(UpdateMode && !pd_NameOverride.isEmpty())) {
        takeText(process_name_CleanW, src.process_name_CleanW);
        takeText(process_name_4chars, src.process_name_4chars);
        takeTexts(process_name_4chars_delimited, src.process_name_4chars_delimited);
        if (!nameKeyMarks.describes(process_name_4chars_delimited))
            nameKeyMarks = src.nameKeyMarks;
    }

    if (!PreserveLocalData) {
        takeText(pd_AnimeFolder, src.pd_AnimeFolder);
        pd_DiskEpisodes = src.pd_DiskEpisodes;
        takeText(pd_NameOverride, src.pd_NameOverride);
        AirData_HasData = src.AirData_HasData;
        takeText(AirData_AirTime, src.AirData_AirTime);
        takeText(AirData_Station, src.AirData_Station);
        AirData_MinutesToAir = src.AirData_MinutesToAir;
        takeText(extra_fansub, src.extra_fansub);
        extra_priority = src.extra_priority;
        extra_storage = src.extra_storage;
        takeText(extra_storageVal, src.extra_storageVal);
        extra_epsDled = src.extra_epsDled;
        extra_TimesRewatched = src.extra_TimesRewatched;
        extra_RewatchVal = src.extra_RewatchVal;
        takeText(extra_comments, src.extra_comments);
        ExtraDataLoaded = src.ExtraDataLoaded;
    }
}

QString TAnime::ReadSeason()
{
    if (SeasonProcessed || apiSeasonYear == 0)
        return Season;
    const QString year = QString::number(apiSeasonYear);
    Season = apiSeason.isEmpty() ? year : seasonWord(apiSeason) + QLatin1Char(' ') + year;
    SeasonProcessed = true;
    return Season;
}

QString TAnime::ReadSeasonReverse()
{
    if (SeasonRProcessed || apiSeasonYear == 0)
        return SeasonR;
    const QString year = QString::number(apiSeasonYear);
    SeasonR = apiSeason.isEmpty() ? year : year + QLatin1Char(' ') + seasonWord(apiSeason);
    SeasonRProcessed = true;
    return SeasonR;
}

int CompareAnimeDisplayName(const TAnime& a, const TAnime& b)
{
    // By reference: the list sorts call this some hundred thousand times.
    const QString& x = a.pd_NameOverride.isEmpty() ? a.show_title : a.pd_NameOverride;
    const QString& y = b.pd_NameOverride.isEmpty() ? b.show_title : b.pd_NameOverride;
    return QString::compare(x, y, Qt::CaseSensitive);
}

QString SimpleImageName(const QString& url)
{
    const qsizetype slash = url.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    const QStringView rest = QStringView(url).mid(slash + 1);
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    return rest.left(dot).toString();
}

TitleMatchKeys TitleMatchKeysOf(const QString& title)
{
    TitleMatchKeys k;
    k.CleanW = lowerCase(CleanTitleChars(title));
    // The cleaned title has no quotes and no separators but single blanks: its words are the
    // pieces between the blanks. The long ones are found first, so that the list and the joined
    // form are each allocated once at their full size.
    const QStringView clean(k.CleanW);
    struct Piece {
        qsizetype start, size;
    };
    QVarLengthArray<Piece, 16> kept;
    qsizetype joined = -1; // the joined form's length: the words and a blank between each two
    qsizetype words = 0;
    for (qsizetype start = 0; start < clean.size();) {
        qsizetype end = start;
        while (end < clean.size() && clean[end] != QLatin1Char(' '))
            ++end;
        const QStringView word = clean.mid(start, end - start);
        words += !word.isEmpty();
        if (!word.isEmpty() && (word.size() >= 4 || HasWideChar(word))) {
            kept.append({start, word.size()});
            joined += word.size() + 1;
        }
        start = end + 1;
    }
    if (kept.isEmpty())
        return k; // no words: an empty list, and a null joined form as the join of none
    if (kept.size() == words) {
        // Every word is long: the joined form is the cleaned title itself, and so is a lone word.
        k.FourChars = k.CleanW;
        if (words == 1) {
            k.Words.append(k.CleanW);
            return k;
        }
    }
    k.Words.reserve(kept.size());
    if (k.FourChars.isNull()) {
        k.FourChars.resize(joined);
        QChar* out = k.FourChars.data();
        for (const Piece& piece : kept) {
            if (out != k.FourChars.constData())
                *out++ = QLatin1Char(' ');
            out = std::copy_n(clean.begin() + piece.start, piece.size, out);
        }
    }
    for (const Piece& piece : kept)
        k.Words.append(clean.mid(piece.start, piece.size).toString());
    return k;
}

void FillNameKeys(const QString& name, QString& cleanW, QString& fourChars, QStringList& words)
{
    TitleMatchKeys k = TitleMatchKeysOf(name);
    cleanW = std::move(k.CleanW);
    fourChars = std::move(k.FourChars);
    words = std::move(k.Words);
}

void FillSynonymKeys(const QStringList& synonyms, QStringList& cleanW, QStringList& fourChars,
                     QList<QStringList>& words)
{
    cleanW.clear();
    fourChars.clear();
    words.clear();
    cleanW.reserve(synonyms.size());
    fourChars.reserve(synonyms.size());
    words.reserve(synonyms.size());
    for (const QString& synonym : synonyms) {
        TitleMatchKeys k = TitleMatchKeysOf(synonym);
        cleanW.append(std::move(k.CleanW));
        fourChars.append(std::move(k.FourChars));
        words.append(std::move(k.Words));
    }
}

void TAnime::BuildNameKeys()
{
    TitleKeyChanges::note();
    FillNameKeys(DisplayName(), process_name_CleanW, process_name_4chars, process_name_4chars_delimited);
    nameKeyMarks = WordListMarks(process_name_4chars_delimited);
}

const TitleFacts& TAnime::makeTitleFacts() const
{
    titleFacts_ = std::make_shared<const TitleFacts>(show_title, series_synonym);
    factsTitle_ = show_title.constData();
    factsTitleSize_ = show_title.size();
    factsSynonyms_ = series_synonym.constData();
    factsSynonymsSize_ = series_synonym.size();
    return *titleFacts_;
}

void TAnime::BuildSynonymKeys()
{
    TitleKeyChanges::note();
    FillSynonymKeys(series_synonym, process_series_synonym_CleanW, process_series_synonym_4chars,
                    process_series_synonym_4chars_delimited);
    synonymKeyMarks.clear();
    synonymKeyMarks.reserve(process_series_synonym_4chars_delimited.size());
    for (const QStringList& words : std::as_const(process_series_synonym_4chars_delimited))
        synonymKeyMarks.append(WordListMarks(words));
}
