#pragma once
// The season browser: every anime of one broadcast season as a grid of tiles, read from the
// season data on the maker's host (an index of season names and one XML file per season, with
// the cover pictures cached in the data root's "SeasonData" folder). The user filters the tiles,
// hides those already in the list, adds an anime through the update plug-in (6025) or opens its
// page. It is the window plug-in with id 25.
//
// The window runs its requests asynchronously and owns them: the program is busy from the start
// of a load to its end, the steps of a load keep their order (season file, tiles, pictures one
// after another, filling the tiles), and what runs after a load (the filter, hiding the wait
// box) runs when it ends, whether it succeeded or failed. Closing the window aborts what is
// pending and gives the busy state back.
#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QIcon>
#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

#include "core/AppCore.h"
#include "core/PluginsEngine_definitions.h"
#include "listservice/PluginAnimeList.h"

class QLabel;
class QLineEdit;
class QNetworkReply;
class QProgressBar;
class QPushButton;
class QComboBox;
class QScrollArea;
class QFrame;
class QStatusBar;
class TAnimeSeasons;
class TLibXML2;
class TTopMostWindow;
class TaskbarBackend;

// ---- rules without widgets --------------------------------------------------------------------

// The season names of the index: one per line, blank-trimmed, empty lines dropped.
QStringList ParseSeasonIndex(const QByteArray& body);

// The counts and notes of a season file's first "SeasonData" element, as text.
struct SeasonHeader {
    QString TV, OVA, ContinuingOVA, Movie, Special, Complete, LastModify;
};
// Reads the header and every "anime" element (in file order) of the document held by `xml`.
SeasonHeader ReadSeasonHeader(TLibXML2& xml);
QList<SeasonAData> ReadSeasonAnime(TLibXML2& xml);

// The season file's notes: "Season Info Complete: " + Complete + " (Last modified: " + LastModify
// + ")", each part only when the file gives its value.
QString SeasonInfoText(const SeasonHeader& h);

// True for an http or https address with a host: the only picture addresses ever requested.
bool SeasonPictureAddressOk(const QString& url);
// The cache file name of an anime's picture: id + "_" + the last path element of the address
// without its query, cleaned of control characters and of those a file name cannot hold. Empty
// when the address is not requested or leaves no name.
QString SeasonPictureFileName(qint32 malId, const QString& imgUrl);

// The flow panel's grid for `tiles` tiles in a window `clientWidth` pixels wide (at least one
// column); all zero for no tiles.
struct SeasonGrid {
    int columns = 0, rows = 0, width = 0, height = 0;
    bool operator==(const SeasonGrid&) const = default;
};
SeasonGrid SeasonFlowGrid(int tiles, int clientWidth);

// The pictures of a load that failed: those that could not be fetched (with the first reason,
// "host: reason") and those that came but could not be read.
struct SeasonPictureFailures {
    int notLoaded = 0;
    int unreadable = 0;
    QString reason;
};
// The window's status line after a load: "Idle.", followed by what became of the pictures.
QString SeasonLoadEndText(const SeasonPictureFailures& f);
// The tile's note of a picture it could not show.
QString SeasonPictureProblemText(const QString& title);
// What the window says when the season list, or a season, could not be loaded.
QString SeasonIndexFailedText(const QString& reason);
QString SeasonFailedText(const QString& reason);

// The filter text keeps a tile when its title or its genres contain it, ignoring case.
bool SeasonFilterKeeps(const SeasonAData& d, const QString& filter);

// The addresses of the index and of one season's file on the maker's host (the name is one
// path segment, encoded), and the referring page sent with every request: the user's list page.
QUrl SeasonIndexUrl();
QUrl SeasonFileUrl(const QString& season);
QByteArray SeasonReferer();

// ---- seasons from the list service's API (when no maker service is set) --------------------------

// A broadcast season as the service names it: a year and "winter" (January to March), "spring",
// "summer" or "fall". Year 0: no season.
struct ApiSeason {
    int year = 0;
    QString name;
    bool operator==(const ApiSeason&) const = default;
};
// The earliest season the service lists.
inline constexpr int EarliestApiSeasonYear = 1917;
ApiSeason ApiSeasonOf(const QDate& day);
// The season's caption among the choices ("Fall 2026"), and the season a caption names (year 0
// for any other text).
QString ApiSeasonCaption(const ApiSeason& s);
ApiSeason ApiSeasonFromCaption(const QString& caption);
// The season choices, newest first: from the season after `today`'s back to the earliest.
QStringList ApiSeasonChoices(const QDate& today);
// One anime of a season answer as a tile's data. What the answer leaves out stays empty (an
// unknown date or episode count reads "?", as in the season files).
SeasonAData SeasonDataFromApi(const QJsonObject& node);
// What else the answer says of the anime, one line each: studios, broadcast, score, members
// (the tile picture's hint).
QString SeasonDetailsFromApi(const QJsonObject& node);
// One anime of a season read from the API.
struct ApiSeasonAnime {
    SeasonAData data;
    QString details;
};
// Reads one page of a season answer: its anime appended to `out`, `next` the next page's
// address (empty on the last page). False (nothing appended) when the page is no season answer.
bool ReadApiSeasonPage(const QByteArray& body, QList<ApiSeasonAnime>& out, QString& next);
// The legend's counts of a season read from the API (it has no "Continuing OVA" and no notes:
// those stay empty).
SeasonHeader ApiSeasonHeader(const QList<ApiSeasonAnime>& anime);

// ---- the window ---------------------------------------------------------------------------------

class TSeasonBrowser : public QWidget {
    Q_OBJECT
public:
    TSeasonBrowser();
    ~TSeasonBrowser() override;

    void LoadSeasonIndex();
    // Loads a season; `then` runs when the load has ended, however it ended (not when the window
    // closes first).
    void LoadSeason(const QString& name, std::function<void()> then = {});
    // "Load": the season chosen, then the filter, then the wait box hidden.
    void LoadChosenSeason();
    void FilterSeason();
    void HideItemsIHave();
    void Relayout();
    void ShowWaitBox();
    void HideWaitBox();
    // Frees every tile (later, so that a tile whose button is still being handled survives it).
    void FreeTiles();
    // Aborts a running load and gives its busy state back; nothing of it runs afterwards.
    void CancelLoad();
    bool Loading() const { return busy_ || retryTimer_.isActive(); }
    // Clears the window's taskbar progress (forced: also with the taskbar option off).
    void ClearWindowTaskbar(bool force);
    // Takes the taskbar interface for this window's progress (none before Windows 7 or when it
    // cannot be had).
    void CreateWindowTaskbar();
    // While an added anime waits for the list to be rebuilt: hides the wait box when no rebuild
    // comes within this time.
    void WaitForAddedAnime();

    QWidget* TopPanel;
    QComboBox* SeasonsList;
    QPushButton* ButtonLoadSeason;
    QPushButton* JvSpeedButton2;
    QLineEdit* FiltersIncludeText;
    QLabel *PanelTV, *PanelOVA, *PanelCOVA, *PanelMovie, *PanelSpecial;
    QLabel* AiringPic;
    QLabel* InfoLabel;
    QPushButton* JvSpeedButton1;
    QScrollArea* SeasonBox;
    QWidget* SeasonFlow;
    QProgressBar* ProgressBar;
    QStatusBar* SeasonsStatusBar;
    QFrame* PleaseWait;
    QProgressBar* WaitProgress;
    QTimer Timer1;
    QTimer AddWaitTimer;
    TTopMostWindow* TopMostWindow1;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The taskbar progress of this window (none before Windows 7 or when it cannot be had).
    void taskbarValue(bool force, qint64 done, qint64 total);
    void taskbarState(bool force, int state);

    void applyProxies();
    // Aborts the request on its way (its answer is never handled) and a pending picture fetch.
    void dropRequest();
    void status(const QString& text);
    void trayBusy(const QString& text);
    void trayDone(const QString& text);
    QNetworkRequest makerRequest(const QUrl& url) const;
    void indexDone(QNetworkReply* reply);
    void seasonDone(QNetworkReply* reply);
    // The season from the list service's API, every page; then tiles and pictures as for a
    // season file.
    void loadApiSeason(const QString& name);
    // The season could not be loaded: the status line says why; a network error is told unless it
    // was `told` elsewhere already.
    void seasonFailed(const QString& error, bool told = false);
    // `details`: the pictures' hints, one per anime (none from a season file).
    void showSeason(const SeasonHeader& h, const QList<SeasonAData>& anime, const QStringList& details = {});
    void nextPicture();
    void fetchPicture();
    void pictureDone(QNetworkReply* reply);
    void pictureFinished();
    void fillTiles();
    void endLoad();
    void placeWaitBox();

    QNetworkAccessManager WebClient; // the index and the season files
    QNetworkAccessManager SslClient; // the pictures
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<BusyGuard> busy_;
    std::function<void()> then_;
    QIcon trayIcon_;
    bool trayIconSaved_ = false;
    int picture_ = 0; // the tile whose picture comes next (0-based)
    QTimer pictureDelay_;
    // The pictures of this load that could not be fetched or read, the first reason, and the
    // hosts that gave no answer (their other pictures are not asked for again in this load).
    SeasonPictureFailures pictureFailures_;
    QSet<QString> hostsDown_;
    // Marks the tile as having no picture and counts it.
    void pictureFailed(class TAnimeSeasons* tile, bool fetchFailed, const QString& error);
    // A load asked for while another part of the program was busy.
    QTimer retryTimer_;
    QString pendingSeason_;
    std::function<void()> pendingThen_;
    TaskbarBackend* taskbar_ = nullptr;
    int taskbarState_ = 0;
    // Counts loads and cancels: code resumed after a message box or an event knows whether its
    // load is still the current one.
    int loadSerial_ = 0;
};

// ---- the window plug-in -------------------------------------------------------------------------

extern TSeasonBrowser* SeasonBrowser;
// The tiles of the season shown, in flow order (the flow panel owns them).
extern QList<TAnimeSeasons*> SeasonTiles;
extern TLibXML2* SeasonXml;
extern QString CurrentSeason;
extern bool SeasonAnimeAdded;

void SeasonBrowserLoad();
void SeasonBrowserUnload();
void SeasonBrowserPluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                              const QString& st3);
void SeasonBrowserPluginSignal(int ev, Plugins plug);

// Asks the update plug-in to add the anime with a list status (1 watching, 3 on hold, 6 plan to
// watch, 2 completed).
void AddSeasonAnime(int id, int status, const QString& title);

// The season browser's command (the main window's button, its menu entry, the G15 menu):
// opens the window unless it is open already.
void ShowSeasonBrowser();
