/*
 * Implements the manga entry. Assign copies another entry whole but puts back this entry's
 * year-first season cache. The season captions are worked out from the start date on every call.
 * The key builders pass the title and synonyms to the shared key fillers that the title matchers
 * read.
 */
#include "listservice/TMangaObject.h"

TManga::TManga() = default;

void TManga::Assign(const TManga& src)
{
    // Everything but the year-first season cache.
    const bool keepRProcessed = SeasonRProcessed;
    // The cache is saved before the whole-object copy overwrites it, then restored after.
    const QString keepR = SeasonR;
    *this = src;
    SeasonRProcessed = keepRProcessed;
    SeasonR = keepR;
}

QString TManga::ReadSeason()
{
    const QDate d = manga_series_start;
    // The empty date (1900-01-01, or a date never set) has no season.
    if (!d.isValid() || d == QDate(1900, 1, 1))
        return {};
    const int m = d.month();
    const char* word = (m == 12 || m <= 2) ? "Winter" : m <= 5 ? "Spring" : m <= 8 ? "Summer" : "Fall";
    // December 2023 stays 2023 ("Winter 2023"), and February 2024 gives 2023 too, so the three
    // months of one winter share a caption.
    const int year = m <= 2 ? d.year() - 1 : d.year();
    return QString::fromLatin1(word) + QLatin1Char(' ') + QString::number(year);
}

QString TManga::ReadSeasonReverse()
{
    const QString caption = ReadSeason();
    const qsizetype blank = caption.indexOf(QLatin1Char(' '));
    // Only the empty caption has no blank, so "?" stands for a start date that is empty or not
    // set.
    if (blank < 0)
        return QStringLiteral("?");
    return caption.mid(blank + 1) + QLatin1Char(' ') + caption.left(blank);
}

int CompareMangaTitle(const TManga& a, const TManga& b)
{
    return QString::compare(a.manga_title, b.manga_title, Qt::CaseSensitive);
}

void TManga::BuildNameKeys()
{
    FillNameKeys(manga_title, process_name_CleanW, process_name_4chars, process_name_4chars_delimited);
}

void TManga::BuildSynonymKeys()
{
    FillSynonymKeys(manga_series_synonym, process_series_synonym_CleanW, process_series_synonym_4chars,
                    process_series_synonym_4chars_delimited);
}
