/*
 * Turns manga entries into rows for the manga list. IsMangaFilteredOut decides which entries a
 * filter hides, MakeMangaRow copies one entry into display strings, and BuildMangaRows hands both
 * to the shared BuildListRows for the active tab. MangaCellText is the one source of a cell's
 * text: the table model and the text sort both use it, so a sort orders rows by exactly what they
 * show. MangaRowBackground picks a row's colour only from the status and re-reading flag copied
 * into the row, so neither it nor the model touches entries again.
 */
#include "ui/MangaListView.h"

#include <algorithm>

#include "core/AppCore.h"
#include "core/MyStrStuff.h"

namespace {

// Types 1..7 each map to one check box; any other type code falls to the default and is never
// hidden by type.
bool typeShown(const MangaFilterState& f, int type)
{
    switch (type) {
    case 1: return f.TypeManga;
    case 2: return f.TypeNovel;
    case 3: return f.TypeOneShot;
    case 4: return f.TypeDoujin;
    case 5: return f.TypeManhwa;
    case 6: return f.TypeManhua;
    case 7: return f.TypeOEL;
    default: return true;
    }
}

bool textMatches(const TManga& m, const QString& text)
{
    // The synonyms are joined into one newline-separated string, so a single search covers them
    // all; a match in the title, the synonyms or the tags keeps the entry.
    return InStrNoCase(text, m.manga_title) || InStrNoCase(text, m.manga_series_synonym.join(QLatin1Char('\n')))
        || InStrNoCase(text, m.my_tags);
}

} // namespace

// The tests run from cheapest to costliest and the first failing one hides the entry. The date
// test comes last and is skipped entirely while Dates is off.
bool IsMangaFilteredOut(const TManga& m, const MangaFilterState& f)
{
    // A status other than 21, 22 or 23 skips this test. Example: status 21 with Finished unchecked
    // is hidden at once.
    switch (m.manga_publishing_status) {
    case 21: if (!f.Finished) return true; break;
    case 22: if (!f.Publishing) return true; break;
    case 23: if (!f.NotPublished) return true; break;
    default: break;
    }
    if (!typeShown(f, m.manga_series_type))
        return true;
    if (!f.IncludeText.isEmpty() && !textMatches(m, f.IncludeText))
        return true;
    // A score of 1 or more counts as scored, so NotScored keeps only entries scoring 0 or less.
    if (f.NotScored && m.my_score >= 1)
        return true;
    if (f.NotStarted && m.my_read_chapters >= 1)
        return true;
    if (!f.Dates)
        return false;
    // Both bounds must hold. Example: a series running from 2001 to 2010 passes the range
    // 2000..2012 but is hidden for 2000..2005.
    return !(m.manga_series_start >= f.DateStart && m.manga_series_end <= f.DateEnd);
}

int MangaTabOfStatus(int status) { return ListTabOfStatus(status); }

QString MangaTabCaption(int tab, int count) { return ListTabCaption(MangaTabCaptions, tab, count); }

QString MangaSeasonText(TManga& m)
{
    const QString season = m.ReadSeason();
    // Text containing 2049 is shown the same way as an empty season.
    if (season.isEmpty() || season.contains(QLatin1String("2049")))
        return QStringLiteral("No Data");
    return m.ReadSeasonReverse();
}

MangaRow MakeMangaRow(TManga& m)
{
    MangaRow r;
    r.Id = m.manga_mangadb_id;
    // A re-read entry gets the "[Re] " prefix, so the name sort puts re-reads together.
    r.Name = m.my_rereading ? QStringLiteral("[Re] ") + m.manga_title : m.manga_title;
    r.Type = CaptionOf(MangaTypeNames, m.manga_series_type);
    // Chapters show as read/total, for example "12/50", or "12/?" when the total is unknown.
    // Volumes below follow the same rule.
    r.ChRead = QString::number(m.my_read_chapters) + QLatin1Char('/')
        + (m.data_UnknownChaps ? QStringLiteral("?") : QString::number(m.manga_chapters));
    r.VolRead = QString::number(m.my_read_volumes) + QLatin1Char('/')
        + (m.data_UnknownVols ? QStringLiteral("?") : QString::number(m.manga_volumes));
    r.ScoreValue = m.my_score;
    r.Season = MangaSeasonText(m);
    r.PublishingStatus = m.manga_publishing_status;
    r.Rereading = m.my_rereading;
    return r;
}

MangaRender BuildMangaRows(const std::vector<std::unique_ptr<TManga>>& entries, const MangaFilterState& f,
                           int activeTab)
{
    // The filter lambda holds f by reference, which is valid only because BuildListRows returns
    // before f goes out of scope.
    return BuildListRows<MangaRow>(
        entries, activeTab, [&](const TManga& m) { return IsMangaFilteredOut(m, f); }, MakeMangaRow);
}

QString MangaCellText(const MangaRow& r, int column)
{
    switch (column) {
    case MColId: return QString::number(r.Id);
    case MColName: return r.Name;
    case MColType: return r.Type;
    case MColChRead: return r.ChRead;
    case MColVolRead: return r.VolRead;
    case MColScore: return QString::number(r.ScoreValue);
    case MColSeason: return r.Season;
    // MColNewEps and any unknown column show an empty cell.
    default: return QStringLiteral("");
    }
}

QColor MangaRowBackground(const MangaRow& r)
{
    quint32 c = 0;
    bool any = false;
    // Later matches overwrite earlier ones. Example: a publishing (22) row that is also being
    // re-read gets the re-reading colour. Statuses 22 and 23 cannot both apply.
    auto set = [&](quint32 v) {
        c = v;
        any = true;
    };
    if (r.PublishingStatus == 22)
        set(0xFFC5B5);
    if (r.Rereading)
        set(0xC08000);
    if (r.PublishingStatus == 23)
        set(0xDAE0DE);
    // The invalid QColor means no background of its own.
    return any ? fromColorRef(c) : QColor();
}

void SortMangaRows(std::vector<MangaRow>& rows, int column)
{
    if (rows.size() < 2)
        return;
    // The score column is compared as a number. A stable sort keeps list order among equal scores.
    if (column == MColScore) {
        std::stable_sort(rows.begin(), rows.end(),
                         [](const MangaRow& a, const MangaRow& b) { return a.ScoreValue > b.ScoreValue; });
        return;
    }
    std::stable_sort(rows.begin(), rows.end(), [column](const MangaRow& a, const MangaRow& b) {
        // The id column compares the text of its numbers, so "10" sorts before "9".
        return compareTextNoCase(MangaCellText(a, column), MangaCellText(b, column)) < 0;
    });
}

// The eight captions follow MangaColumn order, from MColId to MColNewEps.
TMangaListModel::TMangaListModel(QObject* parent)
    : TListRowsOf<MangaRow>({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Type"),
                             QStringLiteral("Ch Read"), QStringLiteral("Vol Read"), QStringLiteral("Score"),
                             QStringLiteral("Season"), QStringLiteral("New Eps")},
                            parent)
{
}

QString TMangaListModel::textAt(int row, int column) const
{
    return MangaCellText(rows()[size_t(row)], column);
}

// The colour depends only on the row, so every cell of a row shares it.
QColor TMangaListModel::backgroundAt(int row, int) const
{
    return MangaRowBackground(rows()[size_t(row)]);
}
