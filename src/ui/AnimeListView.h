#pragma once
// The anime list as the panels show it: the filter test, the rows of one status tab with the
// tab counters, the table model behind the list view and the painter of its cells (episode bar,
// type icon, row colours). Filtering and row building are plain functions of the entries, the
// filter values, the now-playing anime id and the current time.
#include <QAbstractTableModel>
#include <QDate>
#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QStyledItemDelegate>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "listservice/TAnimeObject.h"

// What the anime and the manga list share: five status tabs, each showing one list status, and
// the rows of the active tab with the counters of all five.
// The list status each status tab shows, in page order.
inline constexpr std::array<int, 5> ListTabStatus = {1, 3, 6, 2, 4};
template <class Row>
struct TListRender {
    std::vector<Row> Rows;
    std::array<int, 5> Counters {}; // entries that passed the filters, per status tab
};
// The tab (0..4) of a list status, or -1 for a status that has none.
int ListTabOfStatus(int status);
// "Current [3]" and so on.
QString ListTabCaption(const std::array<const char*, 5>& captions, int tab, int count);
// The rows of the active tab in list order and the counters of the five tabs; an entry hidden by
// `filteredOut(entry)` is neither listed nor counted. Entries of a status without a tab (0, 5,
// ...) are listed in every tab and counted in none.
template <class Row, class Entry, class FilteredOut, class MakeRow>
TListRender<Row> BuildListRows(const std::vector<std::unique_ptr<Entry>>& entries, int activeTab,
                               FilteredOut filteredOut, MakeRow makeRow)
{
    TListRender<Row> out;
    const int shownStatus = activeTab >= 0 && activeTab < 5 ? ListTabStatus[size_t(activeTab)] : -1;
    for (const auto& p : entries) {
        Entry& e = *p;
        if (filteredOut(e))
            continue;
        const int tab = ListTabOfStatus(e.my_status);
        if (tab >= 0)
            ++out.Counters[size_t(tab)];
        if (tab < 0 || e.my_status == shownStatus)
            out.Rows.push_back(makeRow(e));
    }
    return out;
}

// The values of every filter control of the anime page.
struct AnimeFilterState {
    // Air status pop-up.
    bool Airing = true;
    bool Finished = true;
    bool NotAired = true;
    // Type pop-up.
    bool TypeTV = true;
    bool TypeOVA = true;
    bool TypeONA = true;
    bool TypeMovie = true;
    bool TypeSpecial = true;
    bool TypeMusicVideo = true;
    // The five toggle buttons (true = down).
    bool OnlyNewEps = false;
    bool OnlyAllEps = false;
    bool NotScored = false;
    bool NotStarted = false;
    bool Last30Days = false;
    // Season group: "All Seasons" or "Season:" with a season word and a year.
    bool BySeason = false;
    QString SeasonName; // "Spring", "Summer", "Fall", "Winter"
    int SeasonYear = 0;
    // Airing dates group.
    enum DateMode { AnyDates, StartedIn, AiredBetween };
    DateMode Dates = AnyDates;
    QDate DateStart;
    QDate DateEnd;
    // The text filter.
    QString IncludeText;

    // Which filter label shows an active filter.
    bool AirStatusActive() const { return !(Airing && Finished && NotAired); }
    bool TypeActive() const
    {
        return !(TypeTV && TypeOVA && TypeONA && TypeMovie && TypeSpecial && TypeMusicVideo);
    }
    bool SeasonActive() const { return BySeason; }
    bool DatesActive() const { return Dates != AnyDates; }
};

// True when the entry is hidden by the filters. `a` is not const only because its season
// caption is computed on first use.
bool IsAnimeFilteredOut(TAnime& a, const AnimeFilterState& f, int nowPlayingId, const QDateTime& now);

// The status tabs' captions, in page order (the statuses they show: ListTabStatus).
inline constexpr const std::array<int, 5>& AnimeTabStatus = ListTabStatus;
inline constexpr std::array<const char*, 5> AnimeTabCaptions = {"Current [", "On-Hold [", "Ptw [", "Completed [",
                                                                "Dropped ["};
// The tab (0..4) of a list status, or -1 for a status that has none.
int AnimeTabOfStatus(int status);
// "Current [3]" and so on.
QString AnimeTabCaption(int tab, int count);

// One row of the list: its texts and what its painting needs, copied from the entry so that
// painting never reads or writes the entry.
struct AnimeRow {
    int Id = 0;
    QString Name;
    QString Watched;
    QString Score;
    QString NewEps;
    int Type = 0;
    QString Season;
    QString Tags;
    int AiringStatus = 0;
    bool Rewatching = false;
    bool Playing = false;
    int WatchedEps = 0;
    int DiskEps = 0;
    int SeriesEps = 0;
    int AiredEps = 0; // aired count of the airing data; -1 none
    bool UnknownEps = false;
};

using AnimeRender = TListRender<AnimeRow>;

using AiredEpisodesFn = std::function<int(int id)>;

// The rows of the active tab (0..4) in list order, and the counters of all five tabs. Entries
// of a status without a tab (0, 5, ...) are listed in every tab and counted in none.
AnimeRender BuildAnimeRows(const std::vector<std::unique_ptr<TAnime>>& entries, const AnimeFilterState& f,
                           int activeTab, int nowPlayingId, const QDateTime& now,
                           const AiredEpisodesFn& airedEpisodes = {});

// The row of one entry (its season caption is computed on first use, hence not const).
AnimeRow MakeAnimeRow(TAnime& a, int nowPlayingId, int airedEpisodes);

// Columns of the list view.
enum AnimeColumn { ColId, ColName, ColEpisodes, ColWatched, ColScore, ColNew, ColType, ColSeason, ColTags, ColCount };

// The background of a row (later rules win), invalid for none.
QColor AnimeRowBackground(const AnimeRow& r, int column);

// The filled lengths of the episode bar, in pixels of a bar `width` wide: aired, on disk,
// watched (painted in that order, so the shortest lies on top).
struct EpisodeBarLengths {
    int Aired = 0;
    int Disk = 0;
    int Watched = 0;
};
EpisodeBarLengths EpisodeBar(const AnimeRow& r, int width);

// The five colours of the episode bar (COLORREF values).
struct EpisodeBarColors {
    quint32 Background = 0xFFFFFF;
    quint32 Aired = 0xDADADA;
    quint32 Disk = 0xDCAAB4;
    quint32 Watched = 0x663333;
    quint32 Frame = 0x999999;
};

// The model behind a list view whose rows each show one list entry: the row texts, the row
// colours and the entry id of every row (IdRole). Subclasses say what a row shows.
class TListRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The row's entry id as an integer, for every column.
    static constexpr int IdRole = Qt::UserRole + 1;

    TListRowsModel(QStringList captions, QObject* parent);

    // The row showing `id`, or -1.
    int rowOfId(int id) const;
    // Shows no rows.
    virtual void clear() = 0;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

protected:
    virtual int rowsSize() const = 0;
    virtual int idAt(int row) const = 0;
    // The text a cell shows (empty for a painted one) and its background (invalid for none).
    virtual QString textAt(int row, int column) const = 0;
    virtual QColor backgroundAt(int row, int column) const = 0;

private:
    QStringList captions_;
};

// The rows of a TListRowsModel kept as records with an `Id`.
template <class Row>
class TListRowsOf : public TListRowsModel {
public:
    using TListRowsModel::TListRowsModel;

    void setRows(std::vector<Row> rows)
    {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    void clear() override { setRows({}); }
    const std::vector<Row>& rows() const { return rows_; }
    const Row* rowAt(int row) const { return row >= 0 && row < int(rows_.size()) ? &rows_[size_t(row)] : nullptr; }

protected:
    int rowsSize() const override { return int(rows_.size()); }
    int idAt(int row) const override { return rows_[size_t(row)].Id; }

private:
    std::vector<Row> rows_;
};

class TAnimeListModel : public TListRowsOf<AnimeRow> {
    Q_OBJECT
public:
    explicit TAnimeListModel(QObject* parent = nullptr);

protected:
    QString textAt(int row, int column) const override;
    QColor backgroundAt(int row, int column) const override;
};

// The painter of a list view's rows: the rows are high enough for the icons of the list.
class TListRowsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TListRowsDelegate(QObject* parent = nullptr);

    QSize IconSize {16, 16};

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Paints the "Episodes" column as a bar and the "Type" column as an icon (AnimeListCustomDrawSubItem).
class TAnimeListDelegate : public TListRowsDelegate {
    Q_OBJECT
public:
    explicit TAnimeListDelegate(QObject* parent = nullptr);

    EpisodeBarColors Colors;
    QList<QIcon> TypeImages; // index = series_type - 1

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
