/*
 * Shows one anime's details in a fixed 516x416 window. A TAnimeDataObject owns the
 * TAnimeDataWindow, fills it from the anime list plugin and from the list service's API, and
 * handles its clicks through callbacks and connections. The object moves between modes (no media,
 * not recognized, loading, not found, basic, full); each mode clears the window, stops the refresh
 * timer and shows or hides controls. A timed live refresh sends a gathered event, loads the
 * picture on its first step and the API details every fifth step. Event receivers may free the
 * object mid-call, so each step checks a weak copy of alive_ before touching members again.
 */
#include "ui/AnimeDataWindow_unit.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QUrl>
#include <QWindow>

#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/MyStrStuff.h"
#include "core/PluginsEngine.h"
#include "core/RemotePicture.h"
#include "core/ResourceModule.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "core/WholeText.h"
#include "core/WindowKeys.h"
#include "core/libunit.h"
#include "listservice/AiringText.h"
#include "listservice/MALApiV3.h"
#include "listservice/TAnimeObject.h"
#include "platform/PostedMessages.h"
#include "platform/SyncHttp.h"
#include "playback/PluginNowPlaying.h"
#include "playback/ReleaseParser.h"
#include "ui/BarMenus.h"

namespace {
// Five minutes between live refreshes.
constexpr int RefreshIntervalMs = 300000;
// While Busy is set, the timer retries after four seconds instead of refreshing.
constexpr int BusyRetryMs = 4000;

QString withTrailingSlash(const QString& folder) {
    // An empty folder stays empty, so no bare "/" is made from it. For example "C:/a" becomes
    // "C:/a/", and "C:/a/" is returned unchanged.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder;
    return folder + QLatin1Char('/');
}

QString animePicsFolder() {
    return DataRoot + QStringLiteral("AnimePics/");
}

QString rawEpCaption(const AnimeEpSet& r) {
    // For example Ep 5 and Name "X" give "[5][Raw] X" when IsRaw is set, and "[5] X" otherwise.
    return r.IsRaw ? QStringLiteral("[%1][Raw] %2").arg(r.Ep).arg(r.Name) : QStringLiteral("[%1] %2").arg(r.Ep).arg(r.Name);
}
} // namespace

// ---- texts ---------------------------------------------------------------------------------------

QString DataWindowNameCaption(const AnimeEpSet& r, bool nowPlaying) {
    // Only the now-playing window puts the episode before the name; a list window shows the bare
    // name.
    return nowPlaying ? rawEpCaption(r) : r.Name;
}

QString PlayNextCaption(const AnimeEpSet& r) {
    // The next episode number is shown while episodes remain or the total is unknown. For example
    // Ep 3 of 12 gives "Play Next Ep. [4]", while Ep 12 of 12 gives just "Play Next Ep.".
    if (r.Ep < r.EpTotal || r.UnknownEps) return QStringLiteral("Play Next Ep. [%1]").arg(r.Ep + 1);
    return QStringLiteral("Play Next Ep.");
}

QString InfoStatsCaption(const AnimeEpSet& r, const LiveInfoSet* full) {
    // Without the API's details only type and season are known. The lines are separated by CRLF.
    if (!full) return QStringLiteral("Type: %1\r\nSeason: %2").arg(r.AType, r.ASeason);
    return QStringLiteral("Type: %1\r\nSeason: %2\r\nGlobal Score: %3\r\nMembers: %4\r\nGenres: %5")
        .arg(r.AType, r.ASeason, full->GlobalScore, full->Members, full->Genres);
}

QString YourDetailsCaption(const AnimeEpSet& r, int watched) {
    // An unknown total shows as "?", for example "Episodes: 5/?"; a rewatch puts "[Re]" before the
    // status.
    const QString total = r.UnknownEps ? QStringLiteral("?") : QString::number(r.EpTotal);
    const QString status = CaptionOf(AnimeStatusNames, r.Status);
    return (r.ReWatching ? QStringLiteral("Status: [Re] %1\r\nEpisodes: %2/%3") : QStringLiteral("Status: %1\r\nEpisodes: %2/%3"))
        .arg(status)
        .arg(watched)
        .arg(total);
}

QString ScoreCaption(const AnimeEpSet& r) {
    return QStringLiteral("Score: ") + NumberOrUnknown(r.Score) + QStringLiteral("/10 - Click to Change");
}

int NameCaptionPointSize(const QString& caption) {
    // Names of 34 characters or more drop from 13 to 10 points, so long names stay within the
    // 298-pixel name label.
    return caption.size() < 34 ? 13 : 10;
}

namespace {
// A word of the service ("light_novel") as a caption ("Light novel").
QString wordCaption(QString word) {
    // Underscores become spaces and only the first letter is raised; the rest keeps its case.
    word.replace(QLatin1Char('_'), QLatin1Char(' '));
    return word.left(1).toUpper() + word.mid(1);
}
// MALNoDate marks a missing date, which shows as "?".
QString dayText(const QDate& d) { return d == MALNoDate ? QStringLiteral("?") : d.toString(QStringLiteral("yyyy-MM-dd")); }
} // namespace

// Maps an API entry to the window's texts. The mean score gets two decimals and the member count
// English thousands separators. Comma lists are rejoined with ", ". The extra lines (rank,
// popularity, studios, source, rating, broadcast, air dates, other titles, related) go into More,
// one per line, and each is left out when its value is empty.
LiveInfoSet LiveInfoFromApi(const TAnimeEntry& e) {
    LiveInfoSet info;
    const QLocale english(QLocale::English);
    info.Synopsis = e.synopsis;
    // A mean of 0 or less, or no list users, leaves the field empty instead of showing 0.
    if (e.mean > 0) info.GlobalScore = QString::number(e.mean, 'f', 2);
    if (e.num_list_users > 0) info.Members = english.toString(e.num_list_users);
    info.Genres = e.genres.split(QLatin1Char(','), Qt::SkipEmptyParts).join(QStringLiteral(", "));
    info.BroadcastDay = e.broadcast_day;
    info.BroadcastTime = e.broadcast_time;

    QStringList more;
    const auto line = [&more](const QString& caption, const QString& value) {
        if (!value.isEmpty()) more << caption + QStringLiteral(": ") + value;
    };
    line(QStringLiteral("Rank"), e.rank > 0 ? QLatin1Char('#') + QString::number(e.rank) : QString());
    line(QStringLiteral("Popularity"), e.popularity > 0 ? QLatin1Char('#') + QString::number(e.popularity) : QString());
    line(QStringLiteral("Studios"), e.studios.split(QLatin1Char(','), Qt::SkipEmptyParts).join(QStringLiteral(", ")));
    line(QStringLiteral("Source"), wordCaption(e.source));
    // For example "pg_13" becomes "PG-13".
    line(QStringLiteral("Rating"), e.rating.toUpper().replace(QLatin1Char('_'), QLatin1Char('-')));
    // For example "saturday" and "23:30" give "Broadcast: Saturday 23:30 (JST)". Without a time,
    // only the day is shown.
    if (!e.broadcast_day.isEmpty())
        line(QStringLiteral("Broadcast"), wordCaption(e.broadcast_day) +
                                              (e.broadcast_time.isEmpty() ? QString()
                                                                          : QLatin1Char(' ') + e.broadcast_time + QStringLiteral(" (JST)")));
    // The Aired line shows when either end is known; the missing end appears as "?".
    if (e.start_date != MALNoDate || e.end_date != MALNoDate)
        line(QStringLiteral("Aired"), dayText(e.start_date) + QStringLiteral(" to ") + dayText(e.end_date));
    QStringList titles{e.alt_titles.en, e.alt_titles.jp};
    titles << e.alt_titles.Syns;
    // Empty titles, such as a missing English title, are dropped before joining, so no empty parts
    // appear between the "; " separators.
    titles.removeAll(QString());
    line(QStringLiteral("Also known as"), titles.join(QStringLiteral("; ")));
    QStringList related;
    for (const RRelatedEntry& r : e.related_anime)
        related << r.title + (r.rel_type_formatted.isEmpty() ? QString() : QStringLiteral(" (") + r.rel_type_formatted + QLatin1Char(')'));
    line(QStringLiteral("Related"), related.join(QStringLiteral("; ")));
    info.More = more.join(QLatin1Char('\n'));
    return info;
}

QString DataWindowAiringCaption(int airingStatus, int total, const LiveInfoSet& info, const QDateTime& now) {
    // The time left to the next broadcast is worked out from the API's day and time, measured
    // against `now`.
    return AiringCaptionText(airingStatus, -1, total, NextBroadcastEta(info.BroadcastDay, info.BroadcastTime, now));
}

// ---- the window ------------------------------------------------------------------------------------

namespace {
template <typename T>
T* place(QWidget* parent, const char* name, int x, int y, int w = -1, int h = -1) {
    auto* c = new T(parent);
    c->setObjectName(QLatin1String(name));
    if (w >= 0)
        c->setGeometry(x, y, w, h);
    else
        c->move(x, y);
    return c;
}

QLabel* label(QWidget* parent, const char* name, int x, int y, const QString& text, quint32 colorRef = 0,
              bool italic = false) {
    auto* l = place<QLabel>(parent, name, x, y);
    l->setText(text);
    // The colour is set through the style sheet, so it wins over the palette. adjustSize then fits
    // the label to its text.
    QString style = QStringLiteral("color: %1;").arg(fromColorRef(colorRef).name());
    if (italic) style += QStringLiteral(" font-style: italic;");
    l->setStyleSheet(style);
    l->adjustSize();
    return l;
}

QFrame* gradient(QWidget* parent, const char* name, int x, int y, int w, int h, const QColor& from, const QColor& to) {
    auto* f = place<QFrame>(parent, name, x, y, w, h);
    // A horizontal gradient from `from` on the left to `to` on the right. It draws the thin rules
    // under the captions and the name.
    f->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2);")
                         .arg(from.name(), to.name()));
    return f;
}

QPushButton* button(QWidget* parent, const char* name, int x, int y, int w, int h, const QString& text) {
    auto* b = place<QPushButton>(parent, name, x, y, w, h);
    b->setText(text);
    b->setFlat(true);
    return b;
}
} // namespace

TAnimeDataWindow::TAnimeDataWindow(bool nowPlaying, int animeId) : QWidget(nullptr), IsNPL(nowPlaying), AnID(animeId) {
    // The anime id in the object name tells one anime's window from another's. The window has no
    // parent, because the data object owns it through a unique_ptr.
    setObjectName(QStringLiteral("SorvADataWindow_") + QString::number(animeId));
    setFixedSize(516, 416);
    // Fixed size, with a title and a close button only: there is no maximize or minimize.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    CloseOnEscape(this);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);

    // The background picture sits in the lower right under the "Your Details" block. SetFoxy fills
    // it.
    NPElements_Background = place<QLabel>(this, "NPElements_Background", 345, 167, 156, 239);
    NPElements_Image = place<QLabel>(this, "NPElements_Image", 10, 21, 175, 230);
    NPElements_Ajax = place<QLabel>(this, "NPElements_Ajax", 9, 4, 16, 16);
    // An hourglass character stands for the loading mark. It shows only while a refresh runs.
    NPElements_Ajax->setText(QStringLiteral("\u231B"));
    NPElements_Ajax->hide();
    NPElements_LoadingLabel = label(this, "NPElements_LoadingLabel", 30, 6, QStringLiteral("Retrieving Data..."));
    NPElements_LoadingLabel->hide();
    NPElements_AnimeName = place<QLabel>(this, "NPElements_AnimeName", 191, 18, 298, 20);
    NPElements_AnimeName->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(fromColorRef(0xFF8000).name()));
    QFont nameFont(QStringLiteral("Tahoma"));
    nameFont.setPixelSize(17);
    nameFont.setBold(true);
    NPElements_AnimeName->setFont(nameFont);
    NPElements_AnimeNameGradient =
        gradient(this, "NPElements_AnimeNameGradient", 193, 44, 300, 2, fromColorRef(0xF5510A), Qt::white);
    // Only its top of 3 is kept. ShowYourDetails moves it to the right edge and sizes it.
    NPElements_AiringStatus = label(this, "NPElements_AiringStatus", 0, 3, QString(), 0xFB0498, true);
    NPElements_Synopsis = place<QLabel>(this, "NPElements_Synopsis", 193, 52, 303, 93);
    NPElements_Synopsis->setWordWrap(true);
    NPElements_Synopsis->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    NPElements_InfoStatsStatic = label(this, "NPElements_InfoStatsStatic", 191, 293, QStringLiteral("Info & Stats "), 0xDE2176, true);
    NPElements_InfoStatsGradient = gradient(this, "NPElements_InfoStatsGradient", 193, 310, 128, 1, Qt::white, Qt::red);
    NPElements_InfoStats = label(this, "NPElements_InfoStats", 191, 317, QString());
    NPElements_YourDetailsStatic =
        label(this, "NPElements_YourDetailsStatic", 354, 293, QStringLiteral("Your Details"), 0xDE2176, true);
    NPElements_YourDetailsGradient = gradient(this, "NPElements_YourDetailsGradient", 342, 310, 140, 1, Qt::white, Qt::red);
    NPElements_YourDetailsMisc = label(this, "NPElements_YourDetailsMisc", 354, 317, QString());
    NPElements_YourDetailsComments = label(this, "NPElements_YourDetailsComments", 354, 343, QStringLiteral("Comments"), 0x0080FF);
    NPElements_YourDetailsComments->hide();
    NPElements_YourDetailsScore = label(this, "NPElements_YourDetailsScore", 354, 356, QString(), 0xA00000);
    NPElements_YourDetailsScore->setCursor(Qt::PointingHandCursor);
    NPElements_ScoreBox = place<QComboBox>(this, "NPElements_ScoreBox", 430, 375, 52, 22);
    // The index equals the score: 0 is "Not Scored" and 1 to 10 are the scores.
    // ChangeScoreSendClick sends currentIndex as the score.
    NPElements_ScoreBox->addItem(QStringLiteral("Not Scored"));
    for (int i = 1; i <= 10; ++i)
        NPElements_ScoreBox->addItem(QString::number(i));
    NPElements_ScoreBox->hide();
    NPElements_ScoreButton = button(this, "NPElements_ScoreButton", 482, 374, 23, 23, QStringLiteral("\u2714"));
    NPElements_ScoreButton->setToolTip(QStringLiteral("Update Score"));
    NPElements_ScoreButton->hide();
    NPElements_PlayNextButton = button(this, "NPElements_PlayNextButton", 9, 258, 125, 26, QStringLiteral("Play Next Ep. [x]"));
    NPElements_PlayNextButton->setToolTip(
        QStringLiteral("Search and play the next episode in your hard disk.\r\nRight-click if you want the previous episode instead."));
    // No context menu opens for the button, so a right-click acts only through the release that
    // eventFilter handles.
    NPElements_PlayNextButton->setContextMenuPolicy(Qt::PreventContextMenu);
    NPElements_AutoPlayNext = place<QCheckBox>(this, "NPElements_AutoPlayNext", 136, 264);
    NPElements_AutoPlayNext->setText(QStringLiteral("Auto"));
    NPElements_AutoPlayNext->adjustSize();
    // Beside "Play Next Ep.", on its middle: as high as its font asks, it stays off the button below.
    NPElements_AutoPlayNext->move(136, 258 + (26 - NPElements_AutoPlayNext->height()) / 2);
    NPElements_AutoPlayNext->hide();
    NPElements_SendIRCButton = button(this, "NPElements_SendIRCButton", 9, 283, 176, 26, QStringLiteral("Send NowPlay info to IRC"));
    NPElements_AnimeInfoButton = button(this, "NPElements_AnimeInfoButton", 9, 308, 176, 26, QStringLiteral("Anime info in Mal"));
    NPElements_SearchTorrentsButton =
        button(this, "NPElements_SearchTorrentsButton", 9, 333, 176, 26, QStringLiteral("Search for Torrents"));
    // Each button's frame meets the one above it by a pixel, as the others do (not drawn over it).
    NPElements_AddBookmarkButton = button(this, "NPElements_AddBookmarkButton", 9, 358, 176, 26, QStringLiteral("Bookmark Episode"));
    NPElements_AddBookmarkButton->setToolTip(QStringLiteral("Add this episode to bookmarks"));
    NPElements_OpenFolder = place<QLabel>(this, "NPElements_OpenFolder", 15, 388, 150, 13);
    NPElements_OpenFolder->setText(QStringLiteral("-> Open folder with this Anime"));
    NPElements_OpenFolder->setStyleSheet(QStringLiteral("color: blue;"));
    NPElements_OpenFolder->setCursor(Qt::PointingHandCursor);
    NPElements_OpenFolder->setToolTip(QStringLiteral("Open the folder with this Anime files"));
    // The caption is shown whole: as wide as its font needs, up to the picture box on its right.
    NPElements_OpenFolder->resize(qMin(NPElements_OpenFolder->sizeHint().width(), 325),
                                  qMax(13, NPElements_OpenFolder->sizeHint().height()));

    NPElements_IRCMenu = new QMenu(this);
    NPElements_IRCMenu->setObjectName(QStringLiteral("NPElements_IRCMenu"));
    // The data object connects these actions by index: 0, 2 and 3. The disabled heading at 1 takes
    // no click, and channel entries are added from index 4.
    NPElements_IRCMenu->addAction(QStringLiteral("Copy IRC info to Clipboard"))->setObjectName(QStringLiteral("CopymIRCinfotoClipboard2"));
    QAction* heading = NPElements_IRCMenu->addAction(QStringLiteral("----Send Anime Info to IRC----"));
    heading->setObjectName(QStringLiteral("SendAnimeInfotomIRC1"));
    heading->setEnabled(false);
    NPElements_IRCMenu->addAction(QStringLiteral("All Channels (from Settings list)"))->setObjectName(QStringLiteral("AllfromSettingslist1"));
    NPElements_IRCMenu->addAction(QStringLiteral("All Channels (gather from IRC)"))->setObjectName(QStringLiteral("AllChannelsgatherfrommIRC1"));

    // These widgets get their clicks through eventFilter, not signals. The picture, synopsis and
    // statistics only pass presses on, so they drag the window.
    for (QWidget* w : std::initializer_list<QWidget*>{NPElements_AnimeName, NPElements_YourDetailsScore, NPElements_OpenFolder,
                                                      NPElements_PlayNextButton, NPElements_Image, NPElements_Synopsis,
                                                      NPElements_InfoStats})
        w->installEventFilter(this);
}

namespace {
// A label of lines placed by hand: its lines wrap within its column, which ends at `right`, and it
// is as high as they need.
void fitToColumn(QLabel* l, int right) {
    l->setWordWrap(true);
    // The text is measured in a very large rectangle without a wrap flag, which gives its natural
    // width. That width is then capped at the column: the statistics label at x 191 with its
    // column ending at 338 is at most 147 wide.
    const QRect lines = l->fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), 0, l->text());
    // The label's frame and margins around its text, added back so that the width given to resize
    // covers them.
    const int frame = l->width() - l->contentsRect().width();
    const int width = qMax(1, qMin(lines.width() + frame + 2, right - l->x()));
    // heightForWidth gives the wrapped height at that width, so a line that was capped makes the
    // label grow downward.
    l->resize(width, l->heightForWidth(width));
}

// The size of the place a label of the window lies in: the window, or the content of the scroll
// area the window's parts moved into on a screen too small for it. That content is as large as
// the window was drawn for (its least size): the area's view may still be wider until its scroll
// bar shows.
QSize placeSize(const QWidget* label) {
    const QWidget* place = label->parentWidget();
    if (!place) return label->size();
    // In a scroll area the label's parent is the content widget, whose parent is the viewport; the
    // viewport's parent is the area.
    const QWidget* view = place->parentWidget();
    // An empty minimum size means none was set, and then the content widget's own size is used.
    if (view && qobject_cast<const QAbstractScrollArea*>(view->parentWidget()) && !place->minimumSize().isEmpty())
        return place->minimumSize();
    return place->size();
}
} // namespace

void TAnimeDataWindow::ShowStatistics(const QString& text, const QString& hint) {
    NPElements_InfoStats->setText(text);
    // Its column ends where your details begin.
    fitToColumn(NPElements_InfoStats, NPElements_YourDetailsGradient->x() - 4);
    // Lines that would run past the window's bottom lift the block (its caption, the line under
    // it and the lines), at most up to the synopsis; what still does not fit shows in the hint.
    const int designTop = 293, captionToLine = 17, captionToText = 24;
    const int bottom = placeSize(NPElements_InfoStats).height() - 4;
    const int overflow = designTop + captionToText + NPElements_InfoStats->height() - bottom;
    // The block never rises above 4 pixels below the synopsis, which ends at 144, so its top is at
    // least 148. Text that still does not fit is cut.
    const int top = qMax(designTop - qMax(0, overflow), NPElements_Synopsis->geometry().bottom() + 4);
    NPElements_InfoStatsStatic->move(NPElements_InfoStatsStatic->x(), top);
    NPElements_InfoStatsGradient->move(NPElements_InfoStatsGradient->x(), top + captionToLine);
    NPElements_InfoStats->move(NPElements_InfoStats->x(), top + captionToText);
    const bool cut = NPElements_InfoStats->geometry().bottom() > bottom;
    // The label is cut to end at the bottom, and the whole text then goes into the tooltip ahead
    // of the hint.
    if (cut) NPElements_InfoStats->resize(NPElements_InfoStats->width(), bottom - NPElements_InfoStats->y());
    // When nothing is cut, the tooltip holds only the hint: the API's extra lines in full mode,
    // nothing in basic mode.
    NPElements_InfoStats->setToolTip(cut ? text + QStringLiteral("\n\n") + hint : hint);
}

void TAnimeDataWindow::ShowYourDetails(const QString& misc, const QString& score, const QString& airing) {
    NPElements_YourDetailsMisc->setText(misc);
    // `right` is the place's width. The details column ends 6 pixels before it.
    const int right = placeSize(NPElements_YourDetailsMisc).width();
    fitToColumn(NPElements_YourDetailsMisc, right - 6);
    // The score line starts under its caption, or as far left as the column's line starts when
    // the font is wider than the window was drawn for.
    const int scoreWidth = NPElements_YourDetailsScore->fontMetrics().boundingRect(score).width() + 2;
    // The x is kept between the gradient's x (342) and the caption's x (354). With right 516, a
    // 150-wide score gives 362, lowered to 354; a 180-wide score gives 332, raised to 342.
    NPElements_YourDetailsScore->move(
        qBound(NPElements_YourDetailsGradient->x(), right - 4 - scoreWidth, NPElements_YourDetailsStatic->x()),
        NPElements_YourDetailsScore->y());
    SetWholeOrElidedText(NPElements_YourDetailsScore, score);
    NPElements_AiringStatus->setText(airing);
    NPElements_AiringStatus->adjustSize();
    // The airing line is capped at the width minus 20 and placed 10 pixels from the right edge.
    NPElements_AiringStatus->resize(qMin(NPElements_AiringStatus->width(), right - 20), NPElements_AiringStatus->height());
    NPElements_AiringStatus->move(right - NPElements_AiringStatus->width() - 10, NPElements_AiringStatus->y());
}

void TAnimeDataWindow::closeEvent(QCloseEvent* event) {
    // The window is owned by its data object: closing only hides it. A list window tells the
    // program, which frees the object (and with it this window) once control is back in the loop.
    event->ignore();
    hide();
    if (!IsNPL) PostedMessages::post(EvAnimeDataWindowClose, AnID);
}

bool TAnimeDataWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (watched == NPElements_PlayNextButton) {
            // A release of any button on an enabled Play Next reaches onPlayNextUp, which picks
            // the previous episode for the right button and the next one otherwise.
            if (NPElements_PlayNextButton->isEnabled() && onPlayNextUp) onPlayNextUp(me->button());
            return me->button() != Qt::LeftButton; // the left button still animates the press
        }
        // The name, score and folder labels act on a left release only. The score and folder
        // labels must be enabled; the name need not be.
        if (me->button() == Qt::LeftButton) {
            if (watched == NPElements_AnimeName && onNameClick) onNameClick();
            else if (watched == NPElements_YourDetailsScore && NPElements_YourDetailsScore->isEnabled() && onScoreClick)
                onScoreClick();
            else if (watched == NPElements_OpenFolder && NPElements_OpenFolder->isEnabled() && onFolderClick)
                onFolderClick();
        }
    } else if (event->type() == QEvent::MouseButtonPress && (watched == NPElements_Image || watched == NPElements_Synopsis ||
                                                            watched == NPElements_InfoStats)) {
        // Presses on the picture, synopsis and statistics go to the window's own handler, so they
        // drag the window too. The event still goes on to the label, because the base filter
        // returns false.
        mousePressEvent(static_cast<QMouseEvent*>(event));
    }
    return QWidget::eventFilter(watched, event);
}

void TAnimeDataWindow::mousePressEvent(QMouseEvent* event) {
    // Dragging the background moves the window, except in the mode for compatibility layers.
    if (event->button() == Qt::LeftButton && !LinuxMode && windowHandle()) windowHandle()->startSystemMove();
}

// ---- the data object ------------------------------------------------------------------------------

TAnimeDataObject::TAnimeDataObject(int ID, bool NowPl) : AnimeID(ID), IsNowPlay(NowPl) {
    // The list id is set first, so even a bare record points at the anime.
    ThisPlaySet.MyAnimeDB = ID;
    // A list object fills its record from the anime list now, with the watched count as its
    // episode and no file. A now-playing object gets its record later through SetNowPlaySet.
    if (!NowPl && PlgAnimeList) {
        const int watched = PlgAnimeList->AnimeInfobyID_my_watched_episodes(ID);
        SetNowPlaySet(ID, PlgAnimeList->AnimeInfobyID_series_title(ID), watched, true, false, QString());
    }
    ADataWindow = std::make_unique<TAnimeDataWindow>(NowPl, ID);
    TAnimeDataWindow* w = ADataWindow.get();
    if (!NowPl) w->setWindowTitle(ThisPlaySet.Name);
    // These are callbacks, not connections: the window calls them from eventFilter, and the
    // destructor clears them before the window is freed later.
    w->onNameClick = [this] { ANameLabelClick(); };
    w->onScoreClick = [this] { ChangeScoreLabelClick(); };
    w->onFolderClick = [this] { OpenFolderClick(); };
    w->onPlayNextUp = [this](Qt::MouseButton b) { PlayNextButtonMouseUp(b); };
    // Every connection uses handlers_ as its context, so it ends when handlers_ goes, even while
    // the window still waits for deleteLater.
    QObject::connect(w->NPElements_ScoreButton, &QPushButton::clicked, handlers_.get(), [this] { ChangeScoreSendClick(); });
    QObject::connect(w->NPElements_SendIRCButton, &QPushButton::clicked, handlers_.get(), [this] { SendToIrcButtonClick(); });
    QObject::connect(w->NPElements_AnimeInfoButton, &QPushButton::clicked, handlers_.get(), [this] { AnimeInfoButtonClick(); });
    QObject::connect(w->NPElements_SearchTorrentsButton, &QPushButton::clicked, handlers_.get(), [this] { SearchTorrentsButtonClick(); });
    QObject::connect(w->NPElements_AddBookmarkButton, &QPushButton::clicked, handlers_.get(), [this] { AddBookmarkButtonClick(); });
    const QList<QAction*> items = w->NPElements_IRCMenu->actions();
    // The actions are taken by index: 0 copies, 2 sends to all channels from settings, 3 sends to
    // all gathered channels; 1 is the disabled heading.
    QObject::connect(items[0], &QAction::triggered, handlers_.get(), [this] { IRCMenuCopyClipbClick(); });
    QObject::connect(items[2], &QAction::triggered, handlers_.get(), [this] { IRCMenuSendAll(); });
    QObject::connect(items[3], &QAction::triggered, handlers_.get(), [this] { IRCMenuSendAllmIRC(); });

    NPLiveTimerRefresh.setInterval(RefreshIntervalMs);
    // The interval is set but the timer is not started. StartTimer runs it after a refresh or a
    // data update.
    QObject::connect(&NPLiveTimerRefresh, &QTimer::timeout, [this] { NPLiveTimerRefreshTimer(); });
}

TAnimeDataObject::~TAnimeDataObject() {
    *alive_ = false;
    NPLiveTimerRefresh.stop();
    // The window may be freed from inside one of its own handlers (a click whose event ends with
    // this object's removal): it goes once control is back in the event loop.
    if (ADataWindow) {
        // The callbacks capture this. They are cleared so that a click delivered before
        // deleteLater runs calls nothing.
        ADataWindow->onNameClick = nullptr;
        ADataWindow->onScoreClick = nullptr;
        ADataWindow->onFolderClick = nullptr;
        ADataWindow->onPlayNextUp = nullptr;
        ADataWindow->hide();
        // release() gives up ownership, so the unique_ptr does not delete the window now;
        // deleteLater frees it from the event loop.
        ADataWindow.release()->deleteLater();
    }
}

void TAnimeDataObject::notifyOwner() {
    // Only a now-playing object tells its plugin; a list object's window shows its own state.
    if (IsNowPlay && PlgNowPlaying) PlgNowPlaying->ADataObjectUpdated();
}

void TAnimeDataObject::ClearNPEData() {
    TAnimeDataWindow* w = ADataWindow.get();
    if (!w) return;
    w->NPElements_Ajax->hide();
    for (QLabel* l : {w->NPElements_AnimeName, w->NPElements_Synopsis, w->NPElements_AiringStatus, w->NPElements_InfoStats,
                      w->NPElements_YourDetailsMisc, w->NPElements_YourDetailsScore})
        l->clear();
    // The labels are collapsed to zero width, so no old extent stays until they are filled again.
    for (QLabel* l : {w->NPElements_AiringStatus, w->NPElements_InfoStats, w->NPElements_YourDetailsMisc,
                      w->NPElements_YourDetailsScore})
        l->resize(0, l->height());
}

void TAnimeDataObject::AdjustNameCaptionLength() {
    if (!ADataWindow) return;
    QLabel* l = ADataWindow->NPElements_AnimeName;
    QFont f = l->font();
    // The size follows the caption's length: 13 points below 34 characters, 10 points otherwise.
    f.setPointSize(NameCaptionPointSize(l->text()));
    l->setFont(f);
}

void TAnimeDataObject::hideAll() {
    TAnimeDataWindow* w = ADataWindow.get();
    for (QWidget* c : std::initializer_list<QWidget*>{
             w->NPElements_ScoreBox, w->NPElements_ScoreButton, w->NPElements_OpenFolder, w->NPElements_PlayNextButton,
             w->NPElements_AnimeInfoButton, w->NPElements_SendIRCButton, w->NPElements_SearchTorrentsButton,
             w->NPElements_AutoPlayNext, w->NPElements_Image, w->NPElements_AddBookmarkButton, w->NPElements_InfoStatsStatic,
             w->NPElements_InfoStatsGradient, w->NPElements_YourDetailsStatic, w->NPElements_YourDetailsGradient})
        c->hide();
    w->NPElements_Image->clear();
    // The name stays visible with the mode's text but no longer looks clickable, and the
    // background picture turns faded.
    w->NPElements_AnimeName->setCursor(Qt::ArrowCursor);
    SetFoxy(false);
}

void TAnimeDataObject::showAll() {
    TAnimeDataWindow* w = ADataWindow.get();
    const AnimeEpSet& r = ThisPlaySet;
    w->NPElements_ScoreBox->hide();
    w->NPElements_ScoreButton->hide();
    // The score can be clicked only with the updates plugin loaded.
    w->NPElements_YourDetailsScore->setEnabled(PlgMALUpdatesLoaded);
    for (QWidget* c : std::initializer_list<QWidget*>{w->NPElements_OpenFolder, w->NPElements_PlayNextButton,
                                                      w->NPElements_AutoPlayNext, w->NPElements_AnimeInfoButton,
                                                      w->NPElements_SendIRCButton, w->NPElements_SearchTorrentsButton,
                                                      w->NPElements_Image, w->NPElements_AddBookmarkButton})
        c->show();
    w->NPElements_PlayNextButton->setText(PlayNextCaption(r));
    const QString folder = PlgAnimeList ? PlgAnimeList->AnimeInfobyID_AnimeFolder(r.MyAnimeDB) : QString();
    // Open folder is enabled only when play-next is loaded and the anime's folder exists as a
    // directory.
    w->NPElements_OpenFolder->setEnabled(PlgPlayNextLoaded && !folder.isEmpty() && QFileInfo(folder).isDir());
    w->NPElements_PlayNextButton->setEnabled(PlgPlayNextLoaded);
    w->NPElements_AutoPlayNext->setEnabled(PlgPlayNextLoaded);
    w->NPElements_SendIRCButton->setEnabled(PlgIRCVideoLoaded);
    // These widgets are also enabled, which undoes the disabling of the name and its gradient by
    // SetModeNoMedia.
    for (QWidget* c : std::initializer_list<QWidget*>{
             w->NPElements_AnimeInfoButton, w->NPElements_SearchTorrentsButton, w->NPElements_AnimeName,
             w->NPElements_AnimeNameGradient, w->NPElements_InfoStatsStatic, w->NPElements_InfoStatsGradient,
             w->NPElements_YourDetailsStatic, w->NPElements_YourDetailsGradient}) {
        c->show();
        c->setEnabled(true);
    }
    w->NPElements_AnimeName->setCursor(Qt::PointingHandCursor);
    SetFoxy(true);
}

void TAnimeDataObject::enterMode(LivePlayStates state, bool zeroInfo) {
    // Every mode starts from a cleared window and a stopped timer. Only no-media and not-found
    // also forget the API details.
    ClearNPEData();
    StopTimer();
    if (zeroInfo) LiveInfo = LiveInfoSet{};
    LivePlayStat = state;
}

void TAnimeDataObject::SetModeNoMedia() {
    enterMode(lpsNoMedia, true);
    TAnimeDataWindow* w = ADataWindow.get();
    w->NPElements_AnimeName->setText(QStringLiteral("No Media Detected"));
    QFont f = w->NPElements_AnimeName->font();
    // 13 points, the size a short name gets from NameCaptionPointSize.
    f.setPointSize(13);
    w->NPElements_AnimeName->setFont(f);
    w->NPElements_AnimeName->setEnabled(false);
    w->NPElements_AnimeNameGradient->setEnabled(false);
    hideAll();
    notifyOwner();
}

void TAnimeDataObject::SetModeMediaNotRecognized() {
    // Reuses the no-media layout and changes only the caption, so the state stays lpsNoMedia.
    SetModeNoMedia();
    ADataWindow->NPElements_AnimeName->setText(QStringLiteral("Unrecognized Media"));
}

void TAnimeDataObject::SetModeMediaLoading() {
    // Same as above: the no-media layout and state, with a loading caption.
    SetModeNoMedia();
    ADataWindow->NPElements_AnimeName->setText(QStringLiteral("Loading data..."));
}

void TAnimeDataObject::SetModeMediaNotFound() {
    enterMode(lpsMediaNotFound, true);
    TAnimeDataWindow* w = ADataWindow.get();
    // Shows the episode caption even in a list window, unlike DataWindowNameCaption.
    w->NPElements_AnimeName->setText(rawEpCaption(ThisPlaySet));
    AdjustNameCaptionLength();
    w->NPElements_AnimeName->setEnabled(true);
    w->NPElements_AnimeNameGradient->setEnabled(true);
    hideAll();
    notifyOwner();
}

void TAnimeDataObject::SetModeMediaBasic() {
    // false keeps the API details, so switching between basic and full does not lose them.
    enterMode(lpsMediaBasic, false);
    UpdateBasicInfo();
    showAll();
    notifyOwner();
}

void TAnimeDataObject::SetModeMediaFull() {
    enterMode(lpsMediaFull, false);
    UpdateFullInfo();
    showAll();
    notifyOwner();
}

void TAnimeDataObject::UpdateBasicInfo() {
    TAnimeDataWindow* w = ADataWindow.get();
    w->NPElements_AnimeName->setText(DataWindowNameCaption(ThisPlaySet, IsNowPlay));
    AdjustNameCaptionLength();
    // Basic info gives statistics with only type and season, and no hint.
    w->ShowStatistics(InfoStatsCaption(ThisPlaySet, nullptr), QString());
    SetMyInfo();
}

void TAnimeDataObject::UpdateFullInfo() {
    UpdateBasicInfo();
    TAnimeDataWindow* w = ADataWindow.get();
    w->NPElements_Synopsis->setText(LiveInfo.Synopsis);
    // The API details are added over the basic texts, and the extra lines become the statistics'
    // hint.
    w->ShowStatistics(InfoStatsCaption(ThisPlaySet, &LiveInfo), LiveInfo.More);
}

void TAnimeDataObject::SetMyInfo() {
    TAnimeDataWindow* w = ADataWindow.get();
    const AnimeEpSet& r = ThisPlaySet;
    // The watched count comes from the list plugin, not from the record's Ep; it is 0 without the
    // plugin.
    const int watched = PlgAnimeList ? PlgAnimeList->AnimeInfobyID_my_watched_episodes(r.MyAnimeDB) : 0;
    w->ShowYourDetails(YourDetailsCaption(r, watched), ScoreCaption(r), r.AAiring);
    // The comments are shown only as the tooltip of the Comments label, which stays hidden.
    w->NPElements_YourDetailsComments->setToolTip(r.Comments);
}

void TAnimeDataObject::SetFoxy(bool faded) {
    if (ShuttingDown || !ADataWindow) return;
    // faded picks the alpha picture. The full picture shows only when not faded and the option is
    // on.
    const bool full = !faded && PlgOpt_NowPlaying_EnableDeriRuzar;
    QImage picture;
    // The picture is scaled to fit the 156x239 label, keeping its shape. If the resource fails to
    // load, the old picture stays.
    if (LoadGraphicFromResource(picture, full ? QStringLiteral("FOXYFULL") : QStringLiteral("FOXYALPHA"), true))
        ADataWindow->NPElements_Background->setPixmap(QPixmap::fromImage(picture).scaled(
            ADataWindow->NPElements_Background->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TAnimeDataObject::SetNowPlaySet(int AnID, const QString& AName, int Aep, bool Full, bool Raw,
                                     const QString& FlName) {
    AnimeID = AnID;
    AnimeEpSet& r = ThisPlaySet;
    TAnime entry;
    // When Full is set and the entry is found in the list, the record is rebuilt from that entry,
    // with Ep taken from Aep and the counters reset.
    if (Full && PlgAnimeList && PlgAnimeList->FillTAnime(entry, AnID)) {
        r.Name = entry.DisplayName();
        r.Ep = Aep;
        r.EpTotal = entry.series_episodes;
        r.Score = entry.my_score;
        r.Comments = entry.extra_comments;
        r.MyAnimeDB = AnID;
        r.MyAnimeID = entry.my_id;
        r.Status = entry.my_status;
        r.UnknownEps = entry.data_UnknownEps;
        r.AiringStatus = entry.series_airingstatus;
        r.ReWatching = entry.my_rewatching;
        r.FullData = true;
        r.Viewers = 0;
        r.TotalPlays = 0;
        r.AType = CaptionOf(AnimeTypeNames, entry.series_type);
        r.ASeason = entry.ReadSeason();
        // With a broadcast day from the API, the caption counts down to the next broadcast;
        // otherwise the list plugin's caption is used. An unknown total is passed as -1.
        r.AAiring = LiveInfo.BroadcastDay.isEmpty()
                        ? PlgAnimeList->GetAiringCaption(AnID)
                        : DataWindowAiringCaption(entry.series_airingstatus, entry.data_UnknownEps ? -1 : entry.series_episodes,
                                                  LiveInfo, QDateTime::currentDateTimeUtc());
        r.IsRaw = Raw;
    } else {
        // Not from the list, or the entry is gone: a bare record that still names the media.
        r = AnimeEpSet{};
        r.Name = AName;
        r.Ep = Aep;
        r.Score = -1;
        r.IsRaw = Raw;
        // Full is turned off, so the cached-folder lookup below is skipped.
        Full = false;
    }

    // The name is split at the last slash of either kind; with no slash, cut is -1, so the folder
    // is empty and the file is the whole name. For example "D:\a\b.mkv" gives folder "D:\a\" and
    // file "b.mkv".
    const qsizetype cut =
        std::max(FlName.lastIndexOf(QLatin1Char('/')), FlName.lastIndexOf(QLatin1Char('\\')));
    r.PlayingFolder = FlName.left(cut + 1);
    r.PlayingFile = FlName.mid(cut + 1);
    r.SubGroup = GetReleaseGroup(r.PlayingFile);

    // If the playing folder does not exist, the now-playing plugin's cached folder for this same
    // anime is used, but only when it holds the playing file.
    if (Full && PlgNowPlaying && !QFileInfo(r.PlayingFolder).isDir() && PlgNowPlaying->FlCacheID == AnID &&
        !PlgNowPlaying->FlCache.isEmpty() && !r.PlayingFile.isEmpty()) {
        const QString cached = withTrailingSlash(PlgNowPlaying->FlCache);
        if (QFileInfo::exists(cached + r.PlayingFile)) r.PlayingFolder = cached;
    }
    notifyOwner();
}

void TAnimeDataObject::StartTimer() {
    NPLiveTimerRefresh.start();
}
void TAnimeDataObject::StopTimer() {
    NPLiveTimerRefresh.stop();
}

void TAnimeDataObject::ProcessLivePlay() {
    if (ShuttingDown) return;
    // A refresh asked for while one runs (from a receiver of its events, or from a timer or
    // click handled while it waits for an answer) runs once after it, not inside it.
    if (refreshing_) {
        refreshPending_ = true;
        return;
    }
    // The loop repeats while requests arrived during a run. A step that reports the object freed
    // ends it without touching any member.
    do {
        refreshPending_ = false;
        if (!refreshOnce()) return;
    } while (refreshPending_ && !ShuttingDown);
}

bool TAnimeDataObject::refreshOnce() {
    // Taken first, so that after each call that may free this object the weak pointer tells
    // whether members may still be used.
    const std::weak_ptr<bool> alive = alive_;
    BusyGuard busy;
    refreshing_ = true;
    StopTimer();
    TAnimeDataWindow* w = ADataWindow.get();
    w->NPElements_Ajax->show();
    // On the first refresh (LiveStep still -1) the old picture is cleared; it is loaded once the
    // step reaches 0.
    if (LiveStep == -1) w->NPElements_Image->clear();
    w->NPElements_LoadingLabel->show();
    SetFoxy(false);
    // Whatever happens below (a receiver of the events that throws, a failed request), the
    // refresh ends with the animation hidden and the timer running again - unless the object
    // itself was freed meanwhile.
    struct Finish {
        TAnimeDataObject* self;
        std::weak_ptr<bool> alive;
        ~Finish() {
            // Expired: the object is gone, and none of its members may be touched.
            if (alive.expired()) return;
            self->refreshing_ = false;
            if (TAnimeDataWindow* w = self->ADataWindow.get()) {
                w->NPElements_Ajax->hide();
                w->NPElements_LoadingLabel->hide();
            }
            self->SetFoxy(true);
            if (!ShuttingDown) self->StartTimer();
        }
    } finish{this, alive};

    // LiveStep counts refreshes from -1. Step 0 loads the picture, and steps 0, 5, 10 and so on
    // load the API details.
    ++LiveStep;
    // The statistics of the record are what the program knows: tell it.
    notifyOwner();
    // The step and the list id go out as text in the event.
    SendEvent(EvLivePlayGathered, 0, 0, 0, QString::number(LiveStep), QString::number(ThisPlaySet.MyAnimeDB), QString(),
              QStringLiteral("AList Object LP Gathered"));
    // A receiver of the event may have freed this object. false tells ProcessLivePlay to stop.
    if (alive.expired()) return false;
    if (LiveStep == 0 && !LoadPlayingPicture()) return false;
    // With five minutes between refreshes, the details are fetched on the first refresh and then
    // about every 25 minutes.
    if (LiveStep % 5 == 0 && !PlgOpt_NowPlaying_DisableExtendedInfo && !LoadExtendedInfo()) return false;
    return true;
}

void TAnimeDataObject::showPicture(const QString& file) {
    if (!ADataWindow) return;
    const QPixmap picture(file);
    // A file that fails to load clears the picture instead of leaving an old one.
    if (picture.isNull())
        ADataWindow->NPElements_Image->clear();
    else
        ADataWindow->NPElements_Image->setPixmap(picture);
}

bool TAnimeDataObject::LoadPlayingPicture() {
    // Without the list plugin or a picture address there is nothing to load. true lets the refresh
    // go on.
    if (!PlgAnimeList) return true;
    const int id = ThisPlaySet.MyAnimeDB;
    const QString simple = PlgAnimeList->AnimeInfobyID_series_imageurl(id, true);
    const QString url = PlgAnimeList->AnimeInfobyID_series_imageurl(id, false);
    if (url.isEmpty()) return true;
    // Cached pictures are named "<id>_<name>.jpg"; the "_NP.jpg" form is the one shown here.
    const QString base = animePicsFolder() + QString::number(id) + QLatin1Char('_') + simple;
    // The cache is checked under the simple name. After a download, the file is named from
    // RemotePictureName of the full address.
    if (FileAndFolderExist(base + QStringLiteral(".jpg"))) {
        showPicture(base + QStringLiteral("_NP.jpg"));
        return true;
    }
    const std::weak_ptr<bool> alive = alive_;
    // The download is awaited here, and events handled meanwhile may free this object.
    const bool ok = LoadRemotePicture(animePicsFolder(), url, QString::number(id));
    if (alive.expired()) return false;
    if (!ok) {
        // On failure the loading mark hides at once and a tray notice reports it. The refresh
        // continues if the object still lives.
        ADataWindow->NPElements_Ajax->hide();
        SendEvent(EvTrayNotify, 1, 1, 3000, QStringLiteral("Network Error"), QStringLiteral("Failure retrieving Anime picture"),
                  QStringLiteral("btError"), QStringLiteral("AList Object Tray Failed 2"));
        // SendEvent may also free this object.
        return !alive.expired();
    }
    showPicture(animePicsFolder() + QString::number(id) + QLatin1Char('_') + RemotePictureName(url) + QStringLiteral("_NP.jpg"));
    return true;
}

bool TAnimeDataObject::LoadExtendedInfo() {
    const int id = ThisPlaySet.MyAnimeDB;
    // The details come from the list service's API, signed in as every call; a failure is
    // reported by the client and leaves what was read before.
    if (!MALApi) return true;
    TAnimeEntry details;
    const std::weak_ptr<bool> alive = alive_;
    // The user chooses whether this answer may come compressed.
    TMALApi* const api = MALApi;
    const std::weak_ptr<bool> apiAlive = api->Alive();
    // The setting holds only for this call. Afterwards it is put back to true if the API object
    // still exists, which the weak pointer from Alive() tells.
    api->mAuth->CompressedAnswers = Opt_System_UseGzip2;
    const bool ok = api->Api_GetAnimeDetails(id, details);
    if (!apiAlive.expired()) api->mAuth->CompressedAnswers = true;
    if (alive.expired()) return false;
    // A failed call keeps the previous LiveInfo and lets the refresh continue.
    if (!ok) return true;
    LiveInfo = LiveInfoFromApi(details);
    // The airing caption is worked out again only for a record filled from the list, and only when
    // the API gave a broadcast day.
    if (!LiveInfo.BroadcastDay.isEmpty() && ThisPlaySet.FullData && PlgAnimeList)
        ThisPlaySet.AAiring = DataWindowAiringCaption(ThisPlaySet.AiringStatus, ThisPlaySet.UnknownEps ? -1 : ThisPlaySet.EpTotal,
                                                      LiveInfo, QDateTime::currentDateTimeUtc());
    notifyOwner();
    SendEvent(EvFullMediaLoaded, LiveStep, id, 0, QString(), QString(), QString(), QStringLiteral("AList Object Full Media Loaded"));
    // The event's receivers may free this object, which the returned value reports.
    return !alive.expired();
}

void TAnimeDataObject::NPLiveTimerRefreshTimer() {
    if (Busy) {
        // While busy, the refresh is skipped and tried again after four seconds; the next run
        // restores the five-minute interval.
        NPLiveTimerRefresh.setInterval(BusyRetryMs);
        return;
    }
    NPLiveTimerRefresh.setInterval(RefreshIntervalMs);
    const std::weak_ptr<bool> alive = alive_;
    ProcessLivePlay();
    if (alive.expired()) return;
    // After the refresh the mode's texts are rebuilt, so the airing countdown and the statistics
    // follow the new data. Other modes are left as they are.
    if (LivePlayStat == lpsMediaBasic)
        UpdateBasicInfo();
    else if (LivePlayStat == lpsMediaFull)
        UpdateFullInfo();
}

void TAnimeDataObject::DataUpdated() {
    const std::weak_ptr<bool> alive = alive_;
    // The record is rebuilt from the list first, then a refresh runs, then the mode is set. A
    // now-playing object keeps its episode, raw mark and file. A list object takes the watched
    // count as its episode and always ends in full mode.
    if (IsNowPlay) {
        const AnimeEpSet r = ThisPlaySet;
        SetNowPlaySet(AnimeID, r.Name, r.Ep, true, r.IsRaw, r.PlayingFolder + r.PlayingFile);
        ProcessLivePlay();
        if (alive.expired()) return;
        if (PlgOpt_NowPlaying_DisableExtendedInfo)
            SetModeMediaBasic();
        else
            SetModeMediaFull();
    } else {
        const int watched = PlgAnimeList ? PlgAnimeList->AnimeInfobyID_my_watched_episodes(AnimeID) : 0;
        SetNowPlaySet(AnimeID, ThisPlaySet.Name, watched, true, false, QString());
        ProcessLivePlay();
        if (alive.expired()) return;
        SetModeMediaFull();
    }
    // Restarts the timer from its full interval, even if the refresh already started it.
    StartTimer();
}

// ---- commands ----------------------------------------------------------------------------------------

void TAnimeDataObject::ANameLabelClick() {
    // The name opens the anime's page only in basic or full mode; in other modes it shows a status
    // line.
    if (LivePlayStat == lpsMediaBasic || LivePlayStat == lpsMediaFull) AnimeInfoButtonClick();
}

void TAnimeDataObject::AnimeInfoButtonClick() {
    QString base = ServiceAddresses::malWebUrl();
    // Trailing slashes are dropped so that the path joins with a single slash.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    OpenURL(base + QStringLiteral("/anime/") + QString::number(ThisPlaySet.MyAnimeDB) + QLatin1Char('?') +
            QLatin1String(ServiceAddresses::ListServiceReferer));
}

void TAnimeDataObject::SearchTorrentsButtonClick() {
    // The name is percent-encoded as a query value.
    OpenURL(ServiceAddresses::torrentIndexUrl() + QStringLiteral("/search.php?terms=") +
            QString::fromLatin1(QUrl::toPercentEncoding(ThisPlaySet.Name)) + QStringLiteral("&type=1"));
}

void TAnimeDataObject::ChangeScoreLabelClick() {
    if (!PlgMALUpdatesLoaded)
        Dialogs::message(ADataWindow.get(), QStringLiteral("MAL Updates plugin is disabled"), QStringLiteral("Sorvane"));
    if (!ADataWindow) return;
    TAnimeDataWindow* w = ADataWindow.get();
    // A score outside 0 to 10 selects nothing (index -1); 0 selects "Not Scored".
    w->NPElements_ScoreBox->setCurrentIndex(ThisPlaySet.Score >= 0 && ThisPlaySet.Score <= 10 ? ThisPlaySet.Score : -1);
    // The same click opens and closes the score box and its send button.
    const bool show = !w->NPElements_ScoreBox->isVisible();
    w->NPElements_ScoreBox->setVisible(show);
    w->NPElements_ScoreButton->setVisible(show);
}

void TAnimeDataObject::ChangeScoreSendClick() {
    TAnimeDataWindow* w = ADataWindow.get();
    // The index is the score: 0 for not scored, 1 to 10 otherwise.
    const int score = w->NPElements_ScoreBox->currentIndex();
    w->NPElements_ScoreBox->hide();
    w->NPElements_ScoreButton->hide();
    if (PlgMALUpdatesLoaded)
        SendEvent(EvUpdateScoreRequest, ThisPlaySet.MyAnimeDB, ThisPlaySet.MyAnimeID, score, ThisPlaySet.Name, QString(),
                  QString(), QStringLiteral("AList Object Req Update Score"));
}

void TAnimeDataObject::PlayNextButtonMouseUp(Qt::MouseButton button) {
    if (!PlgPlayNextLoaded) return;
    // The right button asks for the previous episode, any other for the next; Ep 4 gives 3 or 5.
    const int ep = button == Qt::RightButton ? ThisPlaySet.Ep - 1 : ThisPlaySet.Ep + 1;
    SendEvent(EvPlayEpisodeRequest, ThisPlaySet.MyAnimeDB, ep, 0, QString(), QString(), QString(),
              QStringLiteral("AList Object PL Req"));
}

void TAnimeDataObject::AddBookmarkButtonClick() {
    if (!PlgAnimeList) return;
    // A now-playing window bookmarks the episode that is playing. A list window bookmarks the
    // anime with episode 0.
    if (IsNowPlay && PlgNowPlaying)
        PlgAnimeList->AddOrUpdateAnimeBookmark(PlgNowPlaying->NowPlaySet.MyAnimeDB, PlgNowPlaying->NowPlaySet.Ep);
    else
        PlgAnimeList->AddOrUpdateAnimeBookmark(ThisPlaySet.MyAnimeDB, 0);
}

void TAnimeDataObject::OpenFolderClick() {
    if (!PlgAnimeListLoaded || !PlgAnimeList) return;
    const QString folder = PlgAnimeList->AnimeInfobyID_AnimeFolder(ThisPlaySet.MyAnimeDB);
    // An empty or missing folder shows the message with whatever path the list gave.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        OpenFolderInExplorer(folder);
    else
        Dialogs::message(ADataWindow.get(), QStringLiteral("Directory doesn't exist: ") + folder, QStringLiteral("Sorvane"));
}

void TAnimeDataObject::SendToIrcButtonClick() {
    if (!ADataWindow) return;
    // The channel entries follow the IRC client's channels; when it names none the old ones stay.
    QStringList channels;
    DdeGetChannels(channels, PlgOpt_IRCVideo_IRCDDE);
    QMenu* menu = ADataWindow->NPElements_IRCMenu;
    if (!channels.isEmpty())
        SetChannelEntries(menu, 4, channels, handlers_.get(), [this](const QString& c) { IRCMenuItemClick(c); });
    // The menu pops up at the cursor.
    menu->popup(QCursor::pos());
}

void TAnimeDataObject::IRCMenuCopyClipbClick() {
    SendEvent(EvIrcCopyRequest, ThisPlaySet.MyAnimeDB, ThisPlaySet.Ep, 0, QString(), QString(), QString(),
              QStringLiteral("AList Object IRC Video Req"));
}

void TAnimeDataObject::IRCMenuSendAll() {
    SendEvent(EvIrcSendRequest, ThisPlaySet.MyAnimeDB, ThisPlaySet.Ep, 1, QString(), QString(), QString(),
              QStringLiteral("AList Object IRC Send All"));
}

void TAnimeDataObject::IRCMenuSendAllmIRC() {
    // A client that cannot name its channels gathers nothing: say so instead of doing nothing.
    if (DdeSayChannelsUnlisted(PlgOpt_IRCVideo_IRCDDE)) return;
    QStringList channels;
    DdeGetChannels(channels, PlgOpt_IRCVideo_IRCDDE);
    // One send request per channel; with no channels, no request is sent.
    for (const QString& c : channels)
        SendEvent(EvIrcSendRequest, ThisPlaySet.MyAnimeDB, ThisPlaySet.Ep, 1, c, QString(), QString(),
                  QStringLiteral("AList Object IRC Send Channel"));
}

void TAnimeDataObject::IRCMenuItemClick(const QString& channel) {
    SendEvent(EvIrcSendRequest, ThisPlaySet.MyAnimeDB, ThisPlaySet.Ep, 1, channel, QString(), QString(),
              QStringLiteral("AList Object IRc Send Item"));
}
