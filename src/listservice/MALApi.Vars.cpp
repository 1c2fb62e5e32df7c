/*
 * Holds the word tables that turn the service's type and status words into small integers and
 * back, the "no date" date-time, and the airing captions. Each table pairs a word list with a
 * count and a fallback number returned for words it lacks.
 */
#include "listservice/MALApi.Vars.h"

#include <iterator>

QDateTime MALNoDateTime() {
    // Built once on the first call; every later call returns the same value.
    static const QDateTime value(MALNoDate, QTime(0, 0), Qt::UTC);
    return value;
}

// Linear scan ignoring case: "TV" in MALAnimeTypes gives 1, while "xyz" gives the fallback 0.
qint32 MALWordTable::toValue(const QString& word) const {
    for (int i = 0; i < count; ++i)
        if (word.compare(QLatin1String(words[i].word), Qt::CaseInsensitive) == 0) return words[i].value;
    return fallback;
}

// The first word with that number wins; 5 in MALAnimeListStatus has no word and gives an empty
// text.
QString MALWordTable::toWord(qint32 value) const {
    for (int i = 0; i < count; ++i)
        if (words[i].value == value) return QString::fromLatin1(words[i].word);
    return {};
}

namespace {
constexpr MALWordTable::Word animeTypes[] = {{0, "unknown"}, {1, "tv"},      {2, "ova"},  {3, "movie"},
                                             {4, "special"}, {5, "ona"},     {6, "music"}};
constexpr MALWordTable::Word airing[] = {{1, "finished_airing"}, {2, "currently_airing"}, {3, "not_yet_aired"}};
constexpr MALWordTable::Word animeList[] = {
    {1, "watching"}, {2, "completed"}, {3, "on_hold"}, {4, "dropped"}, {6, "plan_to_watch"}};
constexpr MALWordTable::Word mangaTypes[] = {{0, "unknown"}, {1, "manga"},  {2, "novel"},
                                             {3, "one_shot"}, {4, "doujinshi"}, {5, "manhwa"},
                                             {6, "manhua"},  {7, "oel"},    {8, "light_novel"}};
constexpr MALWordTable::Word publishing[] = {
    {1, "finished"}, {2, "currently_publishing"}, {3, "not_yet_published"}};
constexpr MALWordTable::Word mangaList[] = {
    {1, "reading"}, {2, "completed"}, {3, "on_hold"}, {4, "dropped"}, {6, "plan_to_read"}};
} // namespace

const MALWordTable MALAnimeTypes{animeTypes, int(std::size(animeTypes)), 0};
// An unrecognised airing word reads as 3, the number of "not_yet_aired".
const MALWordTable MALAiringStatus{airing, int(std::size(airing)), 3};
// The fallback -1 has no word, so toWord of it returns an empty text.
const MALWordTable MALAnimeListStatus{animeList, int(std::size(animeList)), -1};
const MALWordTable MALMangaTypes{mangaTypes, int(std::size(mangaTypes)), 0};
const MALWordTable MALPublishingStatus{publishing, int(std::size(publishing)), 3};
const MALWordTable MALMangaListStatus{mangaList, int(std::size(mangaList)), -1};

QString MALAiringCaption(qint32 status) {
    switch (status) {
    case 1: return QStringLiteral("Finished Airing");
    case 2: return QStringLiteral("Currently Airing");
    case 3: return QStringLiteral("Not Aired yet");
    default: return {};
    }
}
