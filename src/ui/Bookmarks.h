#pragma once
// The window "Bookmarks / Favorites": the user's episode bookmarks (an anime, an episode, a
// comment), from which the user plays, edits or deletes one. The anime list plug-in keeps the
// bookmarks and fills the list; this window shows them and sends the user's commands back.
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

class TEpisodeBookmarks : public QWidget {
    Q_OBJECT
public:
    explicit TEpisodeBookmarks(QWidget* parent = nullptr);
    ~TEpisodeBookmarks() override;

    QWidget* XiPanel2;
    QToolButton* EditABookmarkButton;
    QToolButton* JvSpeedButton9;
    QToolButton* JvSpeedButton10;
    QLabel* Label4;
    QTreeWidget* ABookmarksListview;

    // Adds one row: the anime id as caption ("-1" for a bookmark of an anime no longer in the
    // list, drawn in red), the display name, the episode and the comment.
    void AddRow(const QString& caption, const QString& name, const QString& episode, const QString& comment);

    void FormShow();
    void EditABookmarkButtonClick();
    void JvSpeedButton9Click();
    void JvSpeedButton10Click();
    void ABookmarksListviewDblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // The selected row's anime id and episode; false without a selection or on an invalid row.
    bool selectedBookmark(int& id, int& episode) const;
};

// The open window; null while it is closed.
extern QPointer<TEpisodeBookmarks> EpisodeBookmarks;

// Opens the window (the anime page's bookmarks button, which stays disabled while it is open).
void OpenEpisodeBookmarks();
