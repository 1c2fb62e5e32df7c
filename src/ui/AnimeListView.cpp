/*
 * Filters the anime list, builds its rows and shows them in a table. IsAnimeFilteredOut decides
 * for each entry whether it is hidden. BuildAnimeRows hands that test and MakeAnimeRow to the
 * shared BuildListRows template, which returns the rows of the active tab and the counters of all
 * five tabs. TAnimeListModel serves each row's text and background through TListRowsModel::data.
 * TAnimeListDelegate paints the two columns that have no text: the episode bar, whose lengths come
 * from EpisodeBar, and the type icon.
 */
#include "ui/AnimeListView.h"

#include <QPainter>

#include <algorithm>

#include "core/AppCore.h"
#include "core/MyStrStuff.h"

namespace {

// Maps series_type 1..6 to its toggle. Any other type sets `known` to false and is always shown,
// so the type pop-up never hides it.
bool typeShown(const AnimeFilterState& f, int type, bool& known)
{
    known = true;
    switch (type) {
    case 1: return f.TypeTV;
    case 2: return f.TypeOVA;
    case 3: return f.TypeMovie;
    case 4: return f.TypeSpecial;
    case 5: return f.TypeONA;
    case 6: return f.TypeMusicVideo;
    default: known = false; return true;
    }
}

// Tries the display name, then each synonym, then the genres and the tags with InStrNoCase, and
// returns on the first hit.
bool textMatches(const TAnime& a, const QString& text)
{
    if (InStrNoCase(text, a.DisplayName()))
        return true;
    for (const QString& s : a.series_synonym)
        if (InStrNoCase(text, s))
            return true;
    return InStrNoCase(text, a.series_genres) || InStrNoCase(text, a.my_tags);
}

} // namespace

// The checks run in order and the first one that fails hides the entry. The now-playing anime
// passes every filter, and an air status outside 1..3 passes the air-status pop-up.
bool IsAnimeFilteredOut(TAnime& a, const AnimeFilterState& f, int nowPlayingId, const QDateTime& now)
{
    if (a.series_animedb_id == nowPlayingId)
        return false;
    switch (a.series_airingstatus) {
    case 1: if (!f.Finished) return true; break;
    case 2: if (!f.Airing) return true; break;
    case 3: if (!f.NotAired) return true; break;
    default: break;
    }
    bool known = false;
    if (!typeShown(f, a.series_type, known))
        return true;
    // An entry without a valid last-update time passes. Days are whole by integer division, so 30
    // days and 23 hours (2,674,800 s / 86400 = 30) still passes.
    if (f.Last30Days && a.my_last_updated.isValid() && a.my_last_updated.secsTo(now) / 86400 > 30)
        return true;
    // The season is compared as text: SeasonName "Spring" and SeasonYear 2015 must equal
    // ReadSeason() exactly, as "Spring 2015".
    if (f.BySeason && a.ReadSeason() != f.SeasonName + QLatin1Char(' ') + QString::number(f.SeasonYear))
        return true;
    if (!f.IncludeText.isEmpty() && !textMatches(a, f.IncludeText))
        return true;
    if (f.NotScored && a.my_score > 0)
        return true;
    // Keeps only entries with more episodes on disk than watched; 5 on disk with 5 watched is
    // hidden.
    if (f.OnlyNewEps && a.pd_DiskEpisodes <= a.my_watched_episodes)
        return true;
    if (f.OnlyAllEps && a.pd_DiskEpisodes != a.series_episodes)
        return true;
    if (f.NotStarted && a.my_watched_episodes > 0)
        return true;
    // StartedIn and AiredBetween use the same test: the start is on or after DateStart and the end
    // is on or before DateEnd.
    if (f.Dates == AnimeFilterState::AnyDates)
        return false;
    return !(a.series_start >= f.DateStart && a.series_end <= f.DateEnd);
}

// Linear search of ListTabStatus. Status 6 gives tab 2, and status 0 or 5 gives -1.
int ListTabOfStatus(int status)
{
    for (size_t i = 0; i < ListTabStatus.size(); ++i)
        if (ListTabStatus[i] == status)
            return int(i);
    return -1;
}

// `tab` must be 0..4, because the caption array is indexed without a check.
QString ListTabCaption(const std::array<const char*, 5>& captions, int tab, int count)
{
    return QString::fromLatin1(captions[size_t(tab)]) + QString::number(count) + QLatin1Char(']');
}

int AnimeTabOfStatus(int status) { return ListTabOfStatus(status); }

QString AnimeTabCaption(int tab, int count) { return ListTabCaption(AnimeTabCaptions, tab, count); }

// Copies the entry into a row. Watched reads "3/12", or "3/?" while the length is unknown. A score
// below 1 leaves Score empty. NewEps shows the disk count only when it is above the watched count,
// so 7 on disk with 5 watched shows "7".
AnimeRow MakeAnimeRow(TAnime& a, int nowPlayingId, int airedEpisodes)
{
    AnimeRow r;
    r.Id = a.series_animedb_id;
    r.Name = a.DisplayName();
    if (a.my_rewatching)
        r.Name.prepend(QStringLiteral("[Re] "));
    if (!a.pd_NameOverride.isEmpty())
        r.Name += QStringLiteral(" (*)");
    r.Watched = QString::number(a.my_watched_episodes) + QLatin1Char('/')
        + (a.data_UnknownEps ? QStringLiteral("?") : QString::number(a.series_episodes));
    if (a.my_score >= 1)
        r.Score = QString::number(a.my_score);
    if (a.pd_DiskEpisodes > a.my_watched_episodes)
        r.NewEps = QString::number(a.pd_DiskEpisodes);
    r.Type = a.series_type;
    r.Season = a.ReadSeasonReverse();
    r.Tags = a.my_tags;
    r.AiringStatus = a.series_airingstatus;
    r.Rewatching = a.my_rewatching;
    r.Playing = a.series_animedb_id == nowPlayingId;
    r.WatchedEps = a.my_watched_episodes;
    r.DiskEps = a.pd_DiskEpisodes;
    r.SeriesEps = a.series_episodes;
    r.AiredEps = airedEpisodes;
    r.UnknownEps = a.data_UnknownEps;
    return r;
}

AnimeRender BuildAnimeRows(const std::vector<std::unique_ptr<TAnime>>& entries, const AnimeFilterState& f,
                           int activeTab, int nowPlayingId, const QDateTime& now,
                           const AiredEpisodesFn& airedEpisodes)
{
    return BuildListRows<AnimeRow>(
        entries, activeTab, [&](TAnime& a) { return IsAnimeFilteredOut(a, f, nowPlayingId, now); },
        [&](TAnime& a) {
            // The aired count is asked only for entries that get a row. Without a callback it is
            // -1, which EpisodeBar treats as 0 for an entry that has not finished airing.
            const int aired = airedEpisodes ? airedEpisodes(a.series_animedb_id) : -1;
            return MakeAnimeRow(a, nowPlayingId, aired);
        });
}

// The New column is orange-red when new episodes exist, whatever else applies. Otherwise later
// rules overwrite earlier ones: rewatching beats playing, playing beats airing, and a
// not-yet-aired entry's colour beats all of them. The values are COLORREF.
QColor AnimeRowBackground(const AnimeRow& r, int column)
{
    if (column == ColNew && !r.NewEps.isEmpty())
        return fromColorRef(0x00A5FF);
    quint32 c = 0;
    bool any = false;
    auto set = [&](quint32 v) { c = v; any = true; };
    if (r.AiringStatus == 2)
        set(0xF9ECD1);
    if (r.Playing)
        set(0x0000FF);
    if (r.Rewatching)
        set(0xC08000);
    if (r.AiringStatus == 3)
        set(0xDAE0DE);
    return any ? fromColorRef(c) : QColor();
}

// A finished entry (status 1) counts every episode as aired. When the disk count exceeds the
// total, an unknown length takes the disk count as its total; otherwise the disk count is cut to
// the total.
EpisodeBarLengths EpisodeBar(const AnimeRow& r, int width)
{
    int total = r.SeriesEps;
    int disk = r.DiskEps;
    const int watched = r.WatchedEps;
    int aired = r.AiringStatus == 1 ? r.SeriesEps : std::max(r.AiredEps, 0);
    if (disk > total) {
        if (r.UnknownEps)
            total = disk;
        else
            disk = total;
    }
    // A total of 0 (unknown length, nothing on disk) leaves every bar empty; a count above the
    // total fills the bar and no more.
    auto length = [&](int value) {
        if (total <= 0 || width <= 0)
            return 0;
        // The qint64 product keeps the multiplication from overflowing. For example, 5 of 12
        // watched on a 100 px bar gives 41 percent, so 41 px.
        const int percent = std::clamp(int(qint64(value) * 100 / total), 0, 100);
        return percent * width / 100;
    };
    return {length(aired), length(disk), length(watched)};
}

TListRowsModel::TListRowsModel(QStringList captions, QObject* parent)
    : QAbstractTableModel(parent)
    , captions_(std::move(captions))
{
}

// Linear scan that returns the first row with a matching id.
int TListRowsModel::rowOfId(int id) const
{
    const int n = rowsSize();
    for (int i = 0; i < n; ++i)
        if (idAt(i) == id)
            return i;
    return -1;
}

int TListRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rowsSize();
}

int TListRowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(captions_.size());
}

// A row out of range yields an empty variant. A null text, as the painted columns give, and an
// invalid colour yield none either, so the style's defaults apply.
QVariant TListRowsModel::data(const QModelIndex& index, int role) const
{
    if (index.row() < 0 || index.row() >= rowsSize())
        return {};
    switch (role) {
    case IdRole:
        return idAt(index.row());
    case Qt::DisplayRole: {
        const QString text = textAt(index.row(), index.column());
        return text.isNull() ? QVariant() : QVariant(text);
    }
    case Qt::BackgroundRole: {
        const QColor c = backgroundAt(index.row(), index.column());
        return c.isValid() ? QVariant(c) : QVariant();
    }
    default:
        return {};
    }
}

QVariant TListRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers have captions.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= captions_.size())
        return {};
    return captions_.at(section);
}

TListRowsDelegate::TListRowsDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

// Each row is at least as high as the icon plus 5 px, so 21 px for 16 x 16 icons.
QSize TListRowsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(std::max(s.height(), IconSize.height() + 5));
    return s;
}

TAnimeListModel::TAnimeListModel(QObject* parent)
    : TListRowsOf<AnimeRow>({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Episodes"),
                             QStringLiteral("Watched"), QStringLiteral("Sc."), QStringLiteral("New"),
                             QStringLiteral("Type"), QStringLiteral("Season"), QStringLiteral("Tags")},
                            parent)
{
}

QString TAnimeListModel::textAt(int row, int column) const
{
    // The row is indexed without a check; data() has already checked its range.
    const AnimeRow& r = rows()[size_t(row)];
    switch (column) {
    case ColId: return QString::number(r.Id);
    case ColName: return r.Name;
    case ColWatched: return r.Watched;
    case ColScore: return r.Score;
    case ColNew: return r.NewEps;
    case ColSeason: return r.Season;
    case ColTags: return r.Tags;
    default: return {}; // Episodes and Type are painted
    }
}

QColor TAnimeListModel::backgroundAt(int row, int column) const
{
    return AnimeRowBackground(rows()[size_t(row)], column);
}

TAnimeListDelegate::TAnimeListDelegate(QObject* parent)
    : TListRowsDelegate(parent)
{
}

void TAnimeListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The default painting (selection, background and text) comes first and the bar or icon is
    // drawn over it. A row the model cannot give is skipped.
    QStyledItemDelegate::paint(painter, option, index);
    const auto* model = qobject_cast<const TAnimeListModel*>(index.model());
    const AnimeRow* r = model ? model->rowAt(index.row()) : nullptr;
    if (!r)
        return;
    const QRect cell = option.rect;
    if (index.column() == ColEpisodes) {
        // The bar leaves 5 px free on the right. Its layers are filled inset 4 px from the top and
        // 3 px from the bottom, and the frame is drawn one pixel outside them.
        const int w = cell.width() - 5;
        if (w <= 0)
            return;
        const EpisodeBarLengths bar = EpisodeBar(*r, w);
        const int top = cell.top() + 4;
        const int height = cell.bottom() - 3 - top + 1;
        painter->save();
        painter->fillRect(QRect(cell.left(), top, w, height), fromColorRef(Colors.Background));
        painter->fillRect(QRect(cell.left(), top, bar.Aired, height), fromColorRef(Colors.Aired));
        painter->fillRect(QRect(cell.left(), top, bar.Disk, height), fromColorRef(Colors.Disk));
        painter->fillRect(QRect(cell.left(), top, bar.Watched, height), fromColorRef(Colors.Watched));
        painter->setPen(fromColorRef(Colors.Frame));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRect(cell.left(), cell.top() + 3, w, cell.bottom() - 2 - (cell.top() + 3)));
        painter->restore();
    } else if (index.column() == ColType) {
        // TypeImages is indexed by series_type - 1, and a type without an image shows no icon. The
        // icon is centred, then moved 2 px to the left.
        const int i = r->Type - 1;
        if (i < 0 || i >= TypeImages.size())
            return;
        const int x = cell.left() + (cell.width() - IconSize.width()) / 2 - 2;
        TypeImages[i].paint(painter, QRect(QPoint(x, cell.top() + 3), IconSize));
    }
}
