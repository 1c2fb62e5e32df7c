#pragma once
// The tags editor: the tags of every live anime and manga entry in two tables that the user
// filters, edits row by row and then sends as one tags request per edited row. The rules (which
// entries pass the filters, the rows, their colours and order) are plain functions of their
// inputs; the window only shows what they return.
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "listservice/PluginAnimeList.h"
#include "listservice/PluginMangaList.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// One row of a tags table.
struct TagRow {
    int Id = 0;
    QString Name;
    QString Tags;
    QString Status;
    bool Marked = false; // set for update
};

// The words of a filter text: its ","-separated pieces, blank-trimmed, empty ones dropped.
QStringList TagFilterWords(const QString& text);
// True when every name word occurs in the name and every tag word in the tags, ignoring case.
bool PassesTagFilters(const QString& name, const QString& tags, const QStringList& nameWords,
                      const QStringList& tagWords);
// The rows of the live entries that pass the filters, in live-list order. An anime's name is
// its name override when set, else its title.
QList<TagRow> AnimeTagRows(const TAnimeList& live, const QString& nameFilter, const QString& tagFilter);
QList<TagRow> MangaTagRows(const TMangaList& live, const QString& nameFilter, const QString& tagFilter);
// Row background: red for a row set for update, pale blue for one with tags, else white.
QColor TagRowBackground(bool marked, const QString& tags);
// The "Set for update" column: "yes" or a blank.
QString TagMarkText(bool marked);

// The editor's window: pages "Anime" and "Manga" with a table, two filters, "Update All",
// "Refresh", an info button and a status bar each.
class TTagsEditor : public QWidget {
    Q_OBJECT
public:
    explicit TTagsEditor(QWidget* parent = nullptr);
    ~TTagsEditor() override;

    QTabWidget* PageControl1;
    // Anime page.
    QTreeWidget* TagsListView;
    QLineEdit* TagsAnimeFilter;
    QLineEdit* TagsTagFilter;
    QPushButton* ButtonTagsUpdate;
    QPushButton* ButtonTagsRefresh;
    QPushButton* SpeedButton1;
    QStatusBar* StatusBar1;
    // Manga page.
    QTreeWidget* MangaTagsListView;
    QLineEdit* ButtonedEdit1;
    QLineEdit* ButtonedEdit2;
    QPushButton* SpeedButton2;
    QPushButton* SpeedButton3;
    QPushButton* SpeedButton4;
    QStatusBar* StatusBar2;

    // Rows as the table holds them now (edits included).
    QList<TagRow> Rows(bool manga) const;
    // Edits the selected row through the "Edit Tags" prompt; Delete empties its tags.
    void EditSelectedRow(bool manga);
    void ClearSelectedRow(bool manga);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Page;
    Page page(bool manga) const;
    void buildPage(bool manga);
};

extern TTagsEditor* TagsEditorForm;
extern bool StopAnimeTagUpdate;
extern bool StopMangaTagUpdate;
// The column the tables were last sorted by (shared by both), -1 before any sort.
extern int TagsSortColumn;

void FillAnimeTags();
void FillMangaTags();
// "Update All" (or, while it reads "STOP", the stop request).
void UpdateAllAnimeTags();
void UpdateAllMangaTags();
void EndAnimeTagUpdate();
void EndMangaTagUpdate();
// The service's answer to one tags request of a running "Update All": taken, or refused or not
// sent with its reason. At the end of the run the rows not taken keep the user's edit.
void TagsUpdateAnswered(bool manga, int id, bool taken, const QString& reason);
// The status line after a run in which `kept` of `marked` edits were not taken.
QString TagsNotUpdatedText(int kept, int marked, const QString& reason);
