#pragma once
// The search window ("Add Anime and Manga to your list"): searches the service for anime and
// manga through its API, lists the results with a cover and synopsis of the selected
// one, and adds a result to the user's list with a chosen status through the update plug-in's
// add requests. The searches themselves (SearchAnimeOnMal, SearchMangaOnMal) live with
// recognition, which also runs the anime search on its own for media not in the list.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// ---- rules, as functions of their inputs ---------------------------------------------------------

// The result rows of an answer of the older XML search, in answer order. A row is the id
// (the list's caption) followed by its sub-items: anime synopsis, image, title, type, episodes,
// score, season, status, in-your-list ("yes"/"no"); manga synopsis, image, title, type,
// chapters, volumes, score, season, status, in-your-list. `inList` tells whether an id is in the
// user's list.
QList<QStringList> ReadSearchRows(const QStringList& answer, bool manga, const std::function<bool(int)>& inList);

// The result rows of an answer of the service's API search (a "data" array of "node" objects), in
// answer order and in the same columns as ReadSearchRows. An unknown episode, chapter or volume
// count shows "?", a title without a mean score "N/A". With `hideMyList` the titles in the user's
// list are left out. No rows for an answer that is not such a page.
QList<QStringList> ReadApiSearchRows(const QByteArray& answer, bool manga, const std::function<bool(int)>& inList,
                                     bool hideMyList);

// Sorts rows by a column click: column 5 (episodes, chapters) by number, descending, by
// exchanging rows ("?" and other non-numbers read as 0, an empty value is never compared);
// any other column ascending by its text, case ignored. Nothing for fewer than two rows.
void SortSearchRows(QList<QStringList>& rows, int column);

// The first search guard that fails (its title and advice, and the plug-in the user can switch on
// when that is what fails), or empty texts when all pass.
struct SearchGuardFailure {
    QString title, text;
    int plugin = -1;
};
SearchGuardFailure SearchGuard(bool manga);

// ---- the window ------------------------------------------------------------------------------------

class TMalSearchWindow : public QWidget {
    Q_OBJECT
public:
    explicit TMalSearchWindow(QWidget* owner);
    ~TMalSearchWindow() override;

    QTabWidget* SearchPageControl;
    QLineEdit* MALSearchEdit;
    QLineEdit* MALMangaSearchEdit;
    QPushButton* ButtonMALSearch;
    QPushButton* ButtonMALMangaSearch;
    QPushButton* Button1; // the service's web search (anime)
    QPushButton* Button3; // the same for manga
    QCheckBox* HideMyAnimeEntries;
    QCheckBox* HideMyMangaEntries;
    QTreeWidget* MalSearchLV;
    QTreeWidget* MalMangaSearchLV;
    QPushButton* SButtonAdd;
    QPushButton* SButtonMangaAdd;
    QPushButton* SButtonInfo;
    QPushButton* SButtonMangaInfo;
    QPushButton* SButtonRefresh;
    QPushButton* SButtonMangaRefresh;
    QMenu* AddAnimePopup;
    QMenu* AddMangaPopup;
    QWidget* APanelContainer;
    QLabel* APanelImage;
    QLabel* APanelImageGif;
    QLabel* APanelAnimeCaption;
    // Above each result list: why it holds no results (nobody signed in, the search failed and
    // why, nothing found), hidden while there is nothing to say.
    QLabel* AnimeSearchNote;
    QLabel* MangaSearchNote;

    void ButtonMALSearchClick();
    void ButtonMALMangaSearchClick();
    void Button1Click();
    void Button3Click();
    void MalSearchLVSelectItem(QTreeWidget* list);
    void MalSearchLVColumnClick(QTreeWidget* list, int column);
    void SButtonAddClick();
    void SButtonMangaAddClick();
    // Adds the selected row with a status (6025 for anime, 7025 for manga) and removes it.
    void AddSelected(bool manga, int status);
    void SButtonInfoClick();
    void SButtonMangaInfoClick();
    // Puts rows into a result list (the "no" rows drawn light blue).
    static void FillResults(QTreeWidget* list, const QList<QStringList>& rows);
    // Says above the page's result list why it holds no results; an empty text hides the line.
    void ShowSearchNote(bool manga, const QString& text);
    // The line of a search that found no title: `hiddenInList` titles were found but left out
    // because they are in the user's list and "Hide entries already in my list" is ticked.
    static QString NothingFoundText(const QString& query, int hiddenInList);
    static QList<QStringList> RowsOf(const QTreeWidget* list);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

// The search window while it exists, and whether it does.
extern QPointer<TMalSearchWindow> MalSearchWindow;
extern bool SearchWindowCreated;
// The sort column last clicked in either result list.
extern int SearchSortColumn;

// Creates the window the first time (owned by the main window), then restores, shows and raises
// it on page Page (1 anime, 2 manga).
void ShowSearchWindow(int Page);
