#pragma once
// The manga list as the panels show it: the filter test, the rows of one status tab with the
// tab counters, the order of a column sort, and the table model behind the list view. Filtering,
// rows and sorting are plain functions of the entries and the filter values.
#include <QDate>
#include <QString>

#include <array>
#include <memory>
#include <vector>

#include "listservice/TMangaObject.h"
#include "ui/AnimeListView.h"

// The values of every filter control of the manga page.
struct MangaFilterState {
    // Publishing status check boxes.
    bool Publishing = true;
    bool Finished = true;
    bool NotPublished = true;
    // Type check boxes (type 8 and unknown types always pass).
    bool TypeManga = true;   // 1
    bool TypeNovel = true;   // 2
    bool TypeOneShot = true; // 3
    bool TypeDoujin = true;  // 4
    bool TypeManhwa = true;  // 5
    bool TypeManhua = true;  // 6
    bool TypeOEL = true;     // 7
    QString IncludeText;
    bool NotScored = false;
    bool NotStarted = false;
    // "Publishing Dates": while checked, the entry must have started on or after DateStart and
    // ended on or before DateEnd.
    bool Dates = false;
    QDate DateStart;
    QDate DateEnd;
};

// True when the filters hide the entry. The publishing status is the stored one: 21 finished,
// 22 publishing, 23 not yet published.
bool IsMangaFilteredOut(const TManga& m, const MangaFilterState& f);

// The status tabs' captions, in page order (the statuses they show: ListTabStatus).
inline constexpr std::array<const char*, 5> MangaTabCaptions = {"Current [", "On-Hold [", "Plan To Read [",
                                                                "Completed [", "Dropped ["};
// The tab (0..4) of a list status, or -1.
int MangaTabOfStatus(int status);
QString MangaTabCaption(int tab, int count);

// One row of the manga list, copied from its entry.
struct MangaRow {
    int Id = 0;
    QString Name;
    QString Type;
    QString ChRead;
    QString VolRead;
    int ScoreValue = 0;
    QString Season;
    int PublishingStatus = 0;
    bool Rereading = false;
};

// The row of one entry (its season caption is computed on first use, hence not const).
MangaRow MakeMangaRow(TManga& m);
// The season column: "No Data" when the entry has no start date (or a placeholder year 2049),
// else the year-first season caption.
QString MangaSeasonText(TManga& m);

using MangaRender = TListRender<MangaRow>;

// The rows of the active tab in list order and the counters of the five tabs. Entries of a
// status without a tab are listed in every tab and counted in none.
MangaRender BuildMangaRows(const std::vector<std::unique_ptr<TManga>>& entries, const MangaFilterState& f,
                           int activeTab);

enum MangaColumn { MColId, MColName, MColType, MColChRead, MColVolRead, MColScore, MColSeason, MColNewEps, MColCount };

// The text a column shows for a row.
QString MangaCellText(const MangaRow& r, int column);
// The background of a row, invalid for none: publishing, then re-reading, then not yet
// published, a later match replacing an earlier one.
QColor MangaRowBackground(const MangaRow& r);
// A header click: the score column sorts by score, highest first; any other column sorts by
// its text, ascending, ignoring the case of ASCII letters (the id column by its number's text).
void SortMangaRows(std::vector<MangaRow>& rows, int column);

class TMangaListModel : public TListRowsOf<MangaRow> {
    Q_OBJECT
public:
    explicit TMangaListModel(QObject* parent = nullptr);

protected:
    QString textAt(int row, int column) const override;
    QColor backgroundAt(int row, int column) const override;
};
