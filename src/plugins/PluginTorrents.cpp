/*
 * Finds new episodes in torrent RSS feeds, matches each title to an anime-list entry, sets
 * unwanted items aside and hands the rest to the download step and the torrents window. DoCheck
 * fetches each enabled feed into TokyoStuff through ReadTorrentFeed, then moves matched items into
 * TokyoStuff2 and Rows, which AddToTorrentList keeps index for index. It then runs
 * ApplyTorrentSetAside, fetches open items and records set-aside keys in PlgTorrentsDownloaded. A
 * one-second timer counts TimerBarPos down and starts a check at zero. checking_ and fetching_
 * block a new check during network waits, and after each wait PlgTorrents is compared with this
 * object.
 */
#include "plugins/PluginTorrents.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QThread>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>

#include <optional>

#include "core/AppCore.h"
#include "core/LibraryXML2.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "core/libunit.h"
#include "listservice/PluginAnimeList.h"
#include "platform/SyncHttp.h"
#include "platform/SystemTray.h"
#include "platform/TaskbarProgress.h"
#include "playback/PluginRecognition.h"
#include "playback/ReleaseParser.h"
#include "plugins/XTorrentsWindow.h"
#include "plugins/download.h"

// Its functions reach the settings window and that window's unsaved subscriptions. Each function
// is tested before it is called, so with no settings window nothing there is touched.
TorrentsSettingsLinks TorrentsSettings;
// DownloadTorrent appends one row per fetched torrent: local time, name, episode and link.
std::vector<QStringList> TorrentsLogRows;

namespace {

const QString kTag = QStringLiteral("PlgTorrents");
// Written into a row's fifth text, the size column, to mark its item as set aside. OpenRows tells
// open rows apart by the absence of this mark.
const QString kSetAside = QStringLiteral("-----");
// Cap on the remembered keys. Past it, AddTorrentDiscardKey drops the oldest key after the first
// line.
constexpr int kMaxKeys = 2500;

// Hosts and words of older links that the link rewrite recognises.
const QString kOldSecondSiteWord = QStringLiteral("nyaatorrents");
const QString kOldSecondSiteHost = QStringLiteral("nyaa.eu");
const QString kThirdSiteHost = QStringLiteral("anirena.com");

// Every trailing slash is removed, so the feed paths, which start with "/", join without a doubled
// slash.
QString base(QString url) {
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

// Only the first match is replaced, found regardless of case. Replacing "&amp;" with "&" in
// "a&amp;b&amp;c" gives "a&b&amp;c".
QString replaceFirstNoCase(const QString& s, const QString& what, const QString& with) {
    const qsizetype at = s.indexOf(what, 0, Qt::CaseInsensitive);
    if (at < 0) return s;
    QString r = s;
    r.replace(at, what.size(), with);
    return r;
}

QStringList words(const QString& text) {
    return text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool containsAny(const QString& text, const QStringList& ws) {
    for (const QString& w : ws)
        if (text.contains(w, Qt::CaseInsensitive)) return true;
    return false;
}

// Searches the current list by id, one entry at a time. Returns null when the list plug-in is not
// loaded or holds no such entry.
TAnime* liveEntry(int id) {
    if (!PlgAnimeListLoaded || !PlgAnimeList) return nullptr;
    for (auto& a : PlgAnimeList->CurrentAnimes)
        if (a->series_animedb_id == id) return a.get();
    return nullptr;
}

QString entryTitle(const TAnime& a) {
    return a.pd_NameOverride.isEmpty() ? a.show_title : a.pd_NameOverride;
}

// The first site's four categories give 0 to 3. The second site's feeds use three of the same
// names and so land in the same groups. Any other category gives -1.
int groupOf(const QString& cat) {
    static const QStringList cats = {QStringLiteral("Anime"), QStringLiteral("Raw"),
                                     QStringLiteral("Non-Eng"), QStringLiteral("Hentai")};
    return static_cast<int>(cats.indexOf(cat));
}

} // namespace

// The order is fixed. TorrentFeedEnabled switches on these indexes, and the Source 1 feeds come
// first, which the first-site prefix in ReadTorrentFeed relies on.
std::vector<TorrentPack> TorrentFeeds() {
    const QString one = base(ServiceAddresses::torrentIndexUrl());
    const QString two = base(ServiceAddresses::torrentFeed2Url());
    return {
        {one + QStringLiteral("/rss.php?filter=1&zwnj=0&entries=450"), QStringLiteral("Anime"), 1},
        {one + QStringLiteral("/rss.php?filter=7&zwnj=0&entries=450"), QStringLiteral("Raw"), 1},
        {one + QStringLiteral("/rss.php?filter=10&zwnj=0&entries=450"), QStringLiteral("Non-Eng"), 1},
        {one + QStringLiteral("/rss.php?filter=12&zwnj=0&entries=450"), QStringLiteral("Hentai"), 1},
        {two + QStringLiteral("/?page=rss&c=1_2&f=0"), QStringLiteral("Anime"), 2},
        {two + QStringLiteral("/?page=rss&c=1_4&f=0"), QStringLiteral("Raw"), 2},
        {two + QStringLiteral("/?page=rss&c=1_3&f=0"), QStringLiteral("Non-Eng"), 2},
    };
}

// Raw and Non-Eng apply to both sites, each only under that site's main option. With Raw on but
// both main options off, nothing is enabled. Indexes outside 0..6 give false.
bool TorrentFeedEnabled(int index) {
    switch (index) {
    case 0:
        return PlgOpt_Torrents_RSSAnime;
    case 1:
        return PlgOpt_Torrents_RSSAnime && PlgOpt_Torrents_RSSRaw;
    case 2:
        return PlgOpt_Torrents_RSSAnime && PlgOpt_Torrents_RSSNonEng;
    case 3:
        return PlgOpt_Torrents_RSSAnime && PlgOpt_Torrents_RSSHentai;
    case 4:
        return PlgOpt_Torrents_RSSAnimeSuki;
    case 5:
        return PlgOpt_Torrents_RSSAnimeSuki && PlgOpt_Torrents_RSSRaw;
    case 6:
        return PlgOpt_Torrents_RSSAnimeSuki && PlgOpt_Torrents_RSSNonEng;
    default:
        return false;
    }
}

// The rewrites run in order, each on its first case-insensitive match only. For example, an
// old-address link "x?a=torrentinfo&amp;b=1" becomes "x?a=download&b=1".
QString FixTorrentLink(const QString& link) {
    QString r = link;
    if (r.contains(kOldSecondSiteWord, Qt::CaseInsensitive) ||
        r.contains(kOldSecondSiteHost, Qt::CaseInsensitive))
        r = replaceFirstNoCase(r, QStringLiteral("torrentinfo"), QStringLiteral("download"));
    if (r.contains(kThirdSiteHost, Qt::CaseInsensitive) &&
        r.contains(QLatin1String("action=details"), Qt::CaseInsensitive))
        r = replaceFirstNoCase(r, QStringLiteral("details"), QStringLiteral("download"));
    return replaceFirstNoCase(r, QStringLiteral("&amp;"), QStringLiteral("&"));
}

// The name loses its first ".torrent" in any letter case. The text after the last dot,
// lower-cased, is kept only if it is found in the list of video types. "Show_-_03.MKV.torrent"
// gives "mkv", while a name with no dot or ending in one gives none. ApplyTorrentSetAside sets
// items without an extension aside.
void SetTorrentExtension(TTRSS& item, const QString& name) {
    const QString ext = QStringLiteral(".torrent");
    QString n = name;
    const qsizetype at = n.indexOf(ext, 0, Qt::CaseInsensitive);
    if (at >= 0) n.remove(at, ext.size());
    item.Extension.clear();
    const qsizetype dot = n.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && dot < n.size() - 1) item.Extension = n.mid(dot + 1).toLower();
    if (!item.Extension.isEmpty() && !QStringLiteral("avi mpg mp4 rmvb mkv mov ogm divx vob wmv flv rm 3gp")
                                          .contains(item.Extension, Qt::CaseInsensitive))
        item.Extension.clear();
    if (!item.TorrentFilename.contains(ext, Qt::CaseInsensitive)) item.TorrentFilename += ext;
}

// Identifies an item across checks. PlgTorrentsDownloaded stores these keys, and RowOfKey and
// DownloadTorrent find items again by them. "A_b.mkv" with link L gives "A_b.mkv [L]".
QString TorrentKey(const TTRSS& item) {
    return item.RawTTName + QStringLiteral(" [") + item.TorrentURL + QLatin1Char(']');
}

// All outputs are reset first, so a line without both tag markers, or with a non-numeric id, gives
// ID 0. The tag is taken to start the line, as SetSubsLine writes it, and a missing field leaves
// that field and the ones after it empty. "[|#|123|#|][|GrpA|][|720p|][|raw|]" gives 123, "GrpA",
// "720p" and "raw".
void ParseSubsLine(const QString& Line, int& ID, QString& Subs, QString& Extra, QString& Exclude) {
    ID = 0;
    Subs.clear();
    Extra.clear();
    Exclude.clear();
    QString rest = Line;
    const qsizetype open = rest.indexOf(QLatin1String("[|#|"));
    if (open < 0 || rest.indexOf(QLatin1String("|#|]"), open + 4) < 0) return;
    rest.remove(0, 4);
    const qsizetype close = rest.indexOf(QLatin1String("|#|]"));
    bool ok = false;
    ID = rest.left(close).toInt(&ok);
    if (!ok) ID = 0;
    rest.remove(0, close + 4);
    QString* outs[3] = {&Subs, &Extra, &Exclude};
    for (QString* out : outs) {
        const qsizetype o = rest.indexOf(QLatin1String("[|"));
        if (o < 0 || rest.indexOf(QLatin1String("|]"), o + 2) < 0) return;
        rest.remove(0, 2);
        const qsizetype c = rest.indexOf(QLatin1String("|]"));
        *out = rest.left(c);
        rest.remove(0, c + 2);
    }
}

void AddTorrentDiscardKey(QStringList& list, const QString& key) {
    // "Somewhere in the list's whole text": a key without a line break can only lie within a line.
    if (key.contains(QLatin1Char('\n'))) {
        if (list.join(QLatin1Char('\n')).contains(key)) return;
    } else {
        for (const QString& line : list)
            if (line.contains(key)) return;
    }
    // New keys go last. Past 2500, the line at index 1 is removed each time, so the first line
    // stays and the oldest after it drops.
    list << key;
    while (list.size() > kMaxKeys)
        list.removeAt(1);
}

namespace {

// The magnet link of a first-site description (HTML): the value of the first "<a href=" that holds
// one, its references decoded; empty when there is none.
QString magnetOf(const QString& html) {
    // Only a link whose href starts with "magnet:" counts. Without a closing "\">", the rest of
    // the description is taken.
    const qsizetype a = html.indexOf(QStringLiteral("<a href=\"magnet:"));
    if (a < 0) return {};
    QString m = html.mid(html.indexOf(QLatin1String("magnet:"), a));
    const qsizetype end = m.indexOf(QLatin1String("\">"));
    if (end >= 0) m.truncate(end);
    return DecodedEntitiesOnce(m);
}

} // namespace

// Nodes are numbered from 1. Nodes that fail to load and titles with no parsed name are skipped.
// firstSiteCount counts the leading first-site items and grows after each one; a link is compared
// only with those, so second-site items are never dropped as duplicates.
void ReadTorrentFeed(TLibXML2& xml, const TorrentPack& feed, std::vector<TTRSS>& items, int& firstSiteCount) {
    xml.SetMainNode(QStringLiteral("item"));
    for (quint32 n = 1; n <= xml.Nodes; ++n) {
        if (!xml.LoadNode(n)) continue;
        // Every text is decoded once, here, where it is read: what it holds after that is the
        // site's text (a title may hold "&", a link "&amp;" in its query).
        QString title = DecodedEntitiesOnce(xml.GetItem(QStringLiteral("title")));
        title.remove(QLatin1Char('\\'));
        NameEpSet parsed;
        // A torrent's title is a file's name: its extension goes, whatever the players setting.
        ParseFileName(title, parsed);
        if (parsed.Name.isEmpty()) continue;
        TTRSS t;
        t.TorrentFilename = title;
        t.Name = MatchNameOf(parsed); // its year, version and qualifier too: they pick the entry
        t.Episode = parsed.Ep.toInt();
        t.UnNumbered = parsed.UnNumbered;
        t.MaxEps = parsed.MaxEps;
        QString link = DecodedEntitiesOnce(xml.GetItem(QStringLiteral("link")));
        if (feed.Source == 1) {
            // The description is HTML, given either inside a CDATA section or with its markup
            // escaped: escaped markup is decoded first, the HTML's own references where each
            // part is taken out of it.
            QString desc = xml.GetItem(QStringLiteral("description"));
            // Without any "<", the markup is escaped, so it is decoded once here.
            if (!desc.contains(QLatin1Char('<'))) desc = DecodedEntitiesOnce(desc);
            const QString sizeMark = QStringLiteral("<br />Size: ");
            const qsizetype s = desc.indexOf(sizeMark);
            t.FSize = desc;
            if (s >= 0) {
                // The size is the text after the mark up to the next tag, decoded. "<br />Size:
                // 350.2 MiB<br />" gives "350.2 MiB". Without the mark, FSize keeps the whole
                // description.
                t.FSize = desc.mid(s + sizeMark.size());
                const qsizetype lt = t.FSize.indexOf(QLatin1Char('<'));
                if (lt >= 0) t.FSize.truncate(lt);
                t.FSize = DecodedEntitiesOnce(t.FSize);
            }
            t.Magnet = magnetOf(desc);
        } else {
            // Only second-site links lose this fragment; first-site links go to FixTorrentLink
            // unchanged.
            link.remove(QLatin1String("#38;"));
        }
        t.TorrentURL = FixTorrentLink(link);
        t.Cat = feed.TypeName;
        t.RawTTName = title;
        t.RawTTName.replace(QLatin1Char(' '), QLatin1Char('_'));
        SetTorrentExtension(t, t.RawTTName);
        // The same link from another first-site feed is listed once.
        bool dup = false;
        for (int i = 0; i < firstSiteCount && i < static_cast<int>(items.size()); ++i)
            if (items[i].TorrentURL == t.TorrentURL) dup = true;
        if (dup) continue;
        items.push_back(std::move(t));
        if (feed.Source == 1) firstSiteCount = static_cast<int>(items.size());
    }
}

// Downloaded means set aside, and each stage skips items already set aside. The stages run in this
// order: remembered keys, names without a video extension, and the global discard words when that
// option is on. Then, only with filters enabled, come subscriptions, the mkv/avi preference and
// duplicates.
void ApplyTorrentSetAside(std::vector<TTRSS>& items) {
    for (TTRSS& t : items)
        if (!t.Downloaded && PlgTorrentsDownloaded.contains(TorrentKey(t))) t.Downloaded = true;
    for (TTRSS& t : items)
        if (!t.Downloaded && t.Extension.isEmpty()) t.Downloaded = true;
    if (PlgOpt_Torrents_GlobalDiscard)
        for (TTRSS& t : items)
            if (!t.Downloaded) {
                for (const QString& w : PlgTorrentsGlobalDiscardStorage)
                    if (!w.isEmpty() && t.RawTTName.contains(w, Qt::CaseInsensitive)) {
                        t.Downloaded = true;
                        break;
                    }
            }
    if (!PlgOpt_Torrents_EnableFilters || items.empty()) return;

    // Subscriptions.
    for (TTRSS& t : items) {
        if (t.Downloaded || t.AutoDownload) continue;
        std::optional<bool> passed;
        for (const QString& line : PlgTorrentsSubs) {
            int id;
            QString subs, extra, exclude;
            ParseSubsLine(line, id, subs, extra, exclude);
            // Only the first line with this item's id and some text decides. ID 0 and unmatched
            // items, whose ADBIndex is -1, find no line.
            if (id == 0 || id != t.ADBIndex) continue;
            if (subs.isEmpty() && extra.isEmpty() && exclude.isEmpty()) continue;
            if (!exclude.trimmed().isEmpty() && containsAny(t.RawTTName, words(exclude))) {
                t.Downloaded = true;
                break;
            }
            // Every word of Subs and Extra must appear in the name. With only an exclude list
            // there is nothing to need, so the item goes aside. "GrpA" and "720p" against
            // "[GrpA]_Show_-_04_[1080p].mkv" fail on "720p".
            const QStringList need = words(subs + QLatin1Char(' ') + extra);
            bool all = !need.isEmpty();
            for (const QString& w : need)
                if (!t.RawTTName.contains(w, Qt::CaseInsensitive)) all = false;
            if (!all) t.Downloaded = true;
            // passed stays unset when no line decided or an exclude word hit, and value_or treats
            // that as not accepted.
            passed = all;
            break;
        }
        // "Discard unwanted torrents": what no subscription accepted is set aside, also the
        // items of anime without a subscription.
        if (passed.value_or(false)) {
            if (PlgOpt_Torrents_OnlyDownloadFromFilters) t.AutoDownload = true;
        } else if (PlgOpt_Torrents_AutoDiscard) {
            t.Downloaded = true;
        }
    }
    // Format preference.
    auto isPair = [](const TTRSS& a, const TTRSS& b) {
        const auto mkvAvi = [](const QString& e) {
            return e == QLatin1String("mkv") || e == QLatin1String("avi");
        };
        return !a.Downloaded && !b.Downloaded && mkvAvi(a.Extension) && mkvAvi(b.Extension) &&
               a.Name == b.Name && a.Episode == b.Episode && a.Cat == b.Cat && a.Extension != b.Extension;
    };
    // A pair is two open items with the same name, episode and category, one mkv and one avi.
    // PreferAVI sets the mkv one aside and PreferMKV the avi one, but items chosen by a
    // subscription are spared. An item set aside here no longer pairs with later items.
    for (size_t i = 0; i < items.size(); ++i)
        for (size_t j = i + 1; j < items.size(); ++j) {
            if (!isPair(items[i], items[j])) continue;
            for (TTRSS* t : {&items[i], &items[j]}) {
                if (t->AutoDownload) continue;
                if ((t->Extension == QLatin1String("mkv") && PlgOpt_Torrents_PreferAVI) ||
                    (t->Extension == QLatin1String("avi") && PlgOpt_Torrents_PreferMKV))
                    t->Downloaded = true;
            }
        }
    // Duplicates: the first stays.
    if (PlgOpt_Torrents_DiscardDuplicates)
        for (size_t i = 0; i < items.size(); ++i) {
            // Items keep feed order, so the earliest open item for a name and episode stays. Later
            // ones that no subscription chose go aside.
            if (items[i].Downloaded) continue;
            for (size_t j = i + 1; j < items.size(); ++j)
                if (!items[j].Downloaded && !items[j].AutoDownload && items[j].Name == items[i].Name &&
                    items[j].Episode == items[i].Episode)
                    items[j].Downloaded = true;
        }
}

// IDs below 1 are refused. The tag includes its delimiters, so "[|#|12|#|]" never matches the line
// for 123. With all three texts empty, the line is removed, and false means there was none to
// remove. Otherwise the existing line is replaced in place, or a new line is appended.
bool SetSubsLine(QStringList& Lines, int ID, const QString& Subs, const QString& Extra, const QString& Exclude) {
    if (ID < 1) return false;
    const QString tag = QStringLiteral("[|#|") + QString::number(ID) + QStringLiteral("|#|]");
    const QString line = tag + QStringLiteral("[|") + Subs + QStringLiteral("|][|") + Extra +
                         QStringLiteral("|][|") + Exclude + QStringLiteral("|]");
    const bool clear = Subs.isEmpty() && Extra.isEmpty() && Exclude.isEmpty();
    qsizetype at = -1;
    for (qsizetype i = 0; i < Lines.size(); ++i)
        if (Lines[i].contains(tag)) {
            at = i;
            break;
        }
    if (clear) {
        if (at < 0) return false;
        Lines.removeAt(at);
    } else if (at >= 0) {
        Lines[at] = line;
    } else {
        Lines << line;
    }
    return true;
}

// The list is cleared first, so it stays empty without the list or torrents plug-in. The airing
// and completed choices come from the settings window's check boxes when they exist, so unsaved
// changes show at once; otherwise they come from the saved options. Subscriptions likewise come
// from the window's draft when it offers one.
void FillTorrentFiltersList(QTreeWidget* list) {
    if (!list) return;
    list->clear();
    if (!PlgAnimeListLoaded || !PlgAnimeList || !PlgTorrentsLoaded) return;
    QWidget* w = list->window();
    auto box = [w](const char* name, bool fallback) {
        auto* b = w->findChild<QCheckBox*>(QLatin1String(name));
        return b ? b->isChecked() : fallback;
    };
    const bool onlyAiring =
        box("PluginOptions_Torrents_FiltersShowOnlyAiring", PlgOpt_Torrents_FiltersShowOnlyAiring);
    const bool noCompleted =
        box("PluginOptions_Torrents_FiltersDontShowCompleted", PlgOpt_Torrents_FiltersDontShowCompleted);
    auto* edit = w->findChild<QLineEdit*>(QStringLiteral("PluginTorrents_FiltersIncludeText"));
    const QString include = edit ? edit->text() : QString();
    const QStringList* draft = TorrentsSettings.subscriptions ? TorrentsSettings.subscriptions() : nullptr;
    const QStringList& shownSubs = draft ? *draft : PlgTorrentsSubs;
    // The rows are filed by the anime's type under collapsible headings, each type in its colour.
    QTreeWidgetItem* groups[TorrentSubsGroupCount] = {};
    // Headings are only enabled, never selectable, which is how TorrentSubsRows tells them apart
    // from data rows.
    for (int g = 0; g < TorrentSubsGroupCount; ++g) {
        groups[g] = new QTreeWidgetItem(list, {QString::fromLatin1(TorrentSubsGroupNames[g])});
        groups[g]->setFirstColumnSpanned(true);
        groups[g]->setFlags(Qt::ItemIsEnabled);
        groups[g]->setForeground(0, TorrentSubsTypeColour(g + 1));
        QFont bold = groups[g]->font(0);
        bold.setBold(true);
        groups[g]->setFont(0, bold);
    }
    for (const auto& a : PlgAnimeList->CurrentAnimes) {
        // onlyAiring keeps only airing status 2. noCompleted drops entries with my_status 2 and
        // entries being rewatched.
        if (onlyAiring && a->series_airingstatus != 2) continue;
        if (noCompleted && (a->my_status == 2 || a->my_rewatching)) continue;
        const QString title = entryTitle(*a);
        if (!include.isEmpty() && !title.contains(include, Qt::CaseInsensitive)) continue;
        const QString id = QString::number(a->series_animedb_id);
        QString subs, extra, exclude;
        bool found = false;
        for (const QString& line : shownSubs) {
            // The substring test finds a candidate line, and the parsed id must then agree. If no
            // line agrees, the texts left by a partial parse are cleared below.
            if (!line.contains(QStringLiteral("[|#|") + id + QStringLiteral("|#|][|"))) continue;
            int pid;
            ParseSubsLine(line, pid, subs, extra, exclude);
            if (QString::number(pid) != id) continue;
            found = true;
            break;
        }
        if (!found) {
            subs.clear();
            extra.clear();
            exclude.clear();
            // This option is read from the saved settings, not from a check box.
            if (PlgOpt_Torrents_FiltersShowOnlyAssigned) continue;
        }
        const int type = a->series_type;
        // Types 1 to TorrentSubsGroupCount go under heading type - 1, in the type's colour. Any
        // other type becomes a top-level row in the default colour.
        const bool grouped = type >= 1 && type <= TorrentSubsGroupCount;
        auto* row = grouped ? new QTreeWidgetItem(groups[type - 1]) : new QTreeWidgetItem(list);
        row->setText(0, id);
        row->setText(1, title);
        row->setText(2, type >= 0 && type < int(AnimeTypeNames.size()) ? QString::fromLatin1(AnimeTypeNames[type])
                                                                        : QString());
        row->setText(3, subs);
        row->setText(4, extra);
        row->setText(5, exclude);
        row->setData(0, Qt::UserRole, type);
        if (grouped)
            for (int c = 0; c < 6; ++c)
                row->setForeground(c, TorrentSubsTypeColour(type));
    }
    for (QTreeWidgetItem* g : groups) {
        g->setHidden(g->childCount() == 0);
        g->setExpanded(true);
    }
}

// The iterator walks every item, children included, and keeps the selectable ones: grouped rows
// and top-level data rows alike.
QList<QTreeWidgetItem*> TorrentSubsRows(QTreeWidget* list) {
    QList<QTreeWidgetItem*> rows;
    if (!list) return rows;
    for (QTreeWidgetItemIterator it(list); *it; ++it)
        if ((*it)->flags() & Qt::ItemIsSelectable) rows << *it; // the headings cannot be chosen
    return rows;
}

QColor TorrentSubsTypeColour(int type) {
    switch (type) {
    case 1: return fromColorRef(0xFF0000); // TV: blue
    case 2: return fromColorRef(0x0000FF); // OVA: red
    case 3: return fromColorRef(0x008000); // Movie: green
    case 4: return fromColorRef(0x800080); // Special: purple
    default: return fromColorRef(0x000000); // ONA and the rest: black
    }
}

// ---- the plug-in -------------------------------------------------------------------------------

TPlgTorrents::TPlgTorrents() {
    PlgTorrents = this;
    ApplyProxyToSslClient(TorrentsSocket);
    TorrentsTimer.setInterval(1000);
    QObject::connect(&TorrentsTimer, &QTimer::timeout, [this] { TorrentsTimerTick(); });
    Torrents = TorrentFeeds();
    if (Win7OrLater) {
        TTTaskbarList3 = TaskbarProgress::backend();
        // A backend that fails to start is dropped, and with no backend every taskbar call does
        // nothing.
        if (!TTTaskbarList3->init()) TTTaskbarList3 = nullptr;
    }
    Window = std::make_unique<TTokyoToshoWindow>(this);
    Window->FollowMainTopMost();
    // Hidden at start only where its tray icon can bring it back.
    if (!(Opt_System_MinimizeTray && Opt_System_MinimizeStartUp && SystemTray::available()))
        Window->showMinimized();
    ResetTorrentsTimer();
    RedoCaption();
    // Set before the filters list is filled, since FillTorrentFiltersList returns early while this
    // flag is false.
    PlgTorrentsLoaded = true;
    if (TorrentsSettings.settingsWindow && LoginState == 1 && PlgAnimeListLoaded)
        if (QWidget* w = TorrentsSettings.settingsWindow())
            FillTorrentFiltersList(
                w->findChild<QTreeWidget*>(QStringLiteral("PluginOptions_Torrents_AssignedSubs")));
    SendPluginSignal(SigPluginLoaded, PlugTorrents);
}

TPlgTorrents::~TPlgTorrents() {
    // The flag drops first, and the window is destroyed before the unload signal. PlgTorrents is
    // cleared only if it still points here.
    PlgTorrentsLoaded = false;
    TorrentsTimer.stop();
    if (TorrentsSettings.settingsWindow)
        if (QWidget* w = TorrentsSettings.settingsWindow())
            if (auto* l = w->findChild<QTreeWidget*>(QStringLiteral("PluginOptions_Torrents_AssignedSubs")))
                l->clear();
    Window.reset();
    SendPluginSignal(SigPluginUnloaded, PlugTorrents);
    if (PlgTorrents == this) PlgTorrents = nullptr;
}

void TPlgTorrents::notify() {
    if (quiet_ > 0) {
        notifyPending_ = true;
        return;
    }
    if (Window) Window->Refresh();
}

// Holds the window's repaints back while many items change at once; one repaint follows.
class TPlgTorrents::QuietWindow {
public:
    // Nested guards count up. Only the outermost guard's end repaints, and only if a notify came
    // in the meantime.
    explicit QuietWindow(TPlgTorrents& p) : p_(p) { ++p_.quiet_; }
    ~QuietWindow() {
        if (--p_.quiet_ == 0 && p_.notifyPending_) {
            p_.notifyPending_ = false;
            p_.notify();
        }
    }
    QuietWindow(const QuietWindow&) = delete;
    QuietWindow& operator=(const QuietWindow&) = delete;

private:
    TPlgTorrents& p_;
};

// The check button works only when no check is running and no fetch is waiting.
void TPlgTorrents::updateCheckButton() {
    CheckButtonEnabled = !checking_ && fetching_ == 0;
}

// Set-aside items are skipped, so -1 means the key is gone or set aside.
int TPlgTorrents::RowOfKey(const QString& key) const {
    for (size_t i = 0; i < TokyoStuff2.size(); ++i)
        if (!TokyoStuff2[i].Downloaded && TorrentKey(TokyoStuff2[i]) == key) return static_cast<int>(i);
    return -1;
}

std::vector<QString> TPlgTorrents::OpenKeys() const {
    std::vector<QString> keys;
    for (int row : OpenRows())
        keys.push_back(TorrentKey(TokyoStuff2[row]));
    return keys;
}

void TPlgTorrents::PluginSignal(int ev, Plugins plug) {
    // The filter rows describe the anime list's entries, so they are cleared when that list is
    // unloaded.
    if (ev == SigPluginUnloaded && PluginIndex(plug) == PlugAnimeList && TorrentsSettings.settingsWindow)
        if (QWidget* w = TorrentsSettings.settingsWindow())
            if (auto* l = w->findChild<QTreeWidget*>(QStringLiteral("PluginOptions_Torrents_AssignedSubs")))
                l->clear();
}

void TPlgTorrents::PluginEvent(int ev, int, int, int, const QString&, const QString&, const QString&) {
    QWidget* settings = TorrentsSettings.settingsWindow ? TorrentsSettings.settingsWindow() : nullptr;
    QTreeWidget* subs =
        settings ? settings->findChild<QTreeWidget*>(QStringLiteral("PluginOptions_Torrents_AssignedSubs"))
                 : nullptr;
    switch (ev) {
    // Both item vectors are emptied together to keep them aligned. The count-down stays stopped
    // until the next login resets it.
    case EvLoggingOff:
        if (subs) subs->clear();
        TokyoStuff2.clear();
        Rows.clear();
        TorrentsTimer.stop();
        notify();
        break;
    case EvLoggingIn:
    case EvSettingsSaved:
        ResetTorrentsTimer();
        // Force gets past the taskbar option's check, so a progress state set earlier is cleared
        // even after the option was turned off.
        if (ev == EvSettingsSaved && !Opt_System_UseW7Taskbar) ClearTorrentsTaskbarState(true);
        // The main window's always-on-top state may have changed with the settings.
        if (ev == EvSettingsSaved && Window) Window->FollowMainTopMost();
        break;
    case EvProxySettingsChanged:
        ApplyProxyToSslClient(TorrentsSocket);
        break;
    case EvAnimeListParsed:
        if (subs) FillTorrentFiltersList(subs);
        break;
    case EvTrayBalloonClicked:
        if (LastBalloonText == QLatin1String("There are new torrents available") && Window) Window->BringUp();
        break;
    default:
        break;
    }
}

void TPlgTorrents::ResetTorrentsTimer() {
    TorrentsTimer.stop();
    // The count-down is in seconds: 15 minutes sets both the maximum and the position to 900. The
    // timer runs only when enabled and above zero; otherwise the text reads "Idle".
    TimerBarMax = TimerBarPos = PlgOpt_Torrents_RSS_TimerIntervalMinutes * 60;
    if (PlgOpt_Torrents_EnableTorrentsTimer && TimerBarMax > 0) TorrentsTimer.start();
    TimerText = TorrentsTimer.isActive() ? SecondsToHMS(TimerBarPos) : QStringLiteral("Idle");
    notify();
}

void TPlgTorrents::TorrentsTimerTick() {
    if (IsLoggedIn()) {
        // While logged in, the position drops by one per tick, so from 900 the check starts on the
        // 900th tick.
        if (TimerBarPos > 0) --TimerBarPos;
        if (TimerBarPos != 0) {
            TimerText = SecondsToHMS(TimerBarPos);
        } else {
            if (fetching_ > 0) {
                // A fetch waits for its answer: the check follows a few seconds after it.
                TimerBarPos = 5;
                notify();
                return;
            }
            // Rearmed before the check starts; a check that runs to its end resets the count-down
            // itself.
            TimerBarPos = TimerBarMax;
            TimerText = QStringLiteral("Processing Torrents");
            notify();
            DoCheck();
            TimerText = QStringLiteral("Idle");
        }
    } else if ((LoginState == 0 || LoginState == 6) && TimerBarPos == 0) {
        // While logged out, the position is held at 5 once it reaches zero, so a check follows
        // five seconds after the next login.
        TimerBarPos = 5;
    }
    notify();
}

void TPlgTorrents::RedoCaption() {
    int open = 0;
    for (const TTRSS& t : TokyoStuff2)
        if (!t.Downloaded) ++open;
    Caption =
        QStringLiteral("[%1] Sorvane - Torrents Plugin ::: Check for newer episodes from Anime entries in "
                       "your list and torrent RSS feeds")
            .arg(open);
    notify();
}

// Rows and TokyoStuff2 grow together, so an index names the same item in both. A matched item
// shows "Name (list title)" and "Episode (watched)", for example "5 (3)" with 3 watched. An
// unmatched item shows both in brackets, such as "[Show]" and "[5]".
void TPlgTorrents::AddToTorrentList(const TTRSS& item) {
    TorrentRow row;
    row.Group = groupOf(item.Cat);
    QString name, ep;
    if (item.ADBIndex >= 0) {
        const TAnime* a = liveEntry(item.ADBIndex);
        name = item.Name + QStringLiteral(" (") + (a ? entryTitle(*a) : QString()) + QLatin1Char(')');
        ep = QString::number(item.Episode) + QStringLiteral(" (") +
             QString::number(a ? a->my_watched_episodes : 0) + QLatin1Char(')');
    } else {
        name = QLatin1Char('[') + item.Name + QLatin1Char(']');
        ep = QLatin1Char('[') + QString::number(item.Episode) + QLatin1Char(']');
    }
    row.Texts = {item.AType, name, ep, item.RawTTName, item.FSize, item.TorrentURL};
    Rows.push_back(row);
    TokyoStuff2.push_back(item);
}

void TPlgTorrents::DoCheck() {
    // A check waits for its feeds, a fetch for its file: the button or the tick may come
    // meanwhile, and a new check would replace the items the waiting code still works on.
    if (checking_ || fetching_ > 0) return;
    // The old list is cleared before any test, so a check that cannot run leaves the window empty.
    TokyoStuff2.clear();
    Rows.clear();
    notify();
    if (!PlgAnimeListLoaded || !PlgAnimeList) return;
    const bool empty = PlgAnimeList->CurrentAnimes.empty();
    if (empty || !IsLoggedIn()) {
        // With LoginState 0 or 6, or with an empty list while LoginState is 1, the check is tried
        // again five seconds later.
        if (LoginState == 0 || LoginState == 6 || (empty && LoginState == 1)) TimerBarPos = 5;
        return;
    }
    // Set before the first network wait. The timer stops so that no tick counts down during the
    // check.
    checking_ = true;
    TorrentsTimer.stop();
    SetTorrentsTaskbarState(1);
    SetStatusLabel(QStringLiteral("Checking Torrents.."), 0, false, kTag);
    // Held in an optional so the busy state ends at the close of the check, before the count-down
    // is rearmed. An early return ends it along with the function.
    std::optional<BusyGuard> busy(std::in_place);
    updateCheckButton();
    notify();
    TokyoStuff.clear();

    TLibXML2 xml;
    // Shared by all feeds of this check. It grows only while first-site feeds are read, and those
    // come first.
    int firstSiteCount = 0;
    for (int f = 0; f < static_cast<int>(Torrents.size()); ++f) {
        if (!TorrentFeedEnabled(f)) continue;
        QNetworkRequest request{QUrl(Torrents[f].RemoteFile)};
        request.setHeader(
            QNetworkRequest::UserAgentHeader,
            QStringLiteral("Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like "
                           "Gecko) Chrome/49.0.2623.87 Safari/537.36"));
        request.setRawHeader("Referer", ServiceAddresses::makerHome().toUtf8());
        SyncHttp::askCompressedAnswers(request, Opt_System_UseGzip2);
        const SyncHttp::Result r = SyncHttp::send(TorrentsSocket, request, "GET");
        if (PlgTorrents != this) return; // freed during the wait
        // A failed feed raises an event and marks the taskbar, and the check continues with the
        // next feed.
        if (r.status < 200 || r.status > 299) {
            // The balloon names the feed's host and why it failed.
            SendEvent(EvTorrentFeedError, 0, 0, 0, SyncHttp::failureText(request.url(), r), QString(), QString(), kTag);
            // A full bar in the error state until the check ends.
            SetTorrentsTaskbarState(4);
            SetTorrentsTaskbarValue(100, 100);
            continue;
        }
        QByteArray body = r.body;
        QBuffer buf(&body);
        buf.open(QIODevice::ReadOnly);
        // Read as UTF-8 first. If that yields no text, the buffer is rewound, since the first read
        // consumed it, and read again as Latin-1.
        xml.LoadFromStream(buf, QStringConverter::Utf8);
        if (xml.Data.trimmed().isEmpty()) {
            buf.seek(0);
            xml.LoadFromStream(buf, QStringConverter::Latin1);
        }
        ReadTorrentFeed(xml, Torrents[f], TokyoStuff, firstSiteCount);
        xml.ClearData();
    }

    // Matching.
    const int level = PlgOpt_Recognition_RecognitionLevel;
    // Uses the recognition plug-in's matcher when that plug-in is loaded. Otherwise it builds one
    // over the current list with the status filters from the settings.
    const TitleMatcher m =
        PlgRecognition ? PlgRecognition->Matcher()
                       : TitleMatcher(&PlgAnimeList->CurrentAnimes, MatchStatusFilters::fromSettings());
    for (TTRSS& t : TokyoStuff) {
        const QString N = CleanTitleChars(t.Name);
        const int e = t.Episode;
        const bool one = t.UnNumbered;
        int id = m.Match1(N, -1, e, t.MaxEps, one, false, false, 0);
        if (id < 0 && level <= 3) id = m.Match2(N, -1, e, t.MaxEps, one, false, false, 0);
        if (id < 0 && level <= 3) id = m.Match5(N, -1, e, t.MaxEps, one, false, false, 0);
        if (id < 0 && level <= 3) id = m.Match6(N, -1, e, t.MaxEps, one, false, false, 0);
        if (id < 0 && level <= 2) id = m.Match3(N, -1, e, t.MaxEps, nullptr, one, false, false, 0, nullptr);
        if (id < 0 && level == 1) id = m.Match4(N, -1, e, t.MaxEps, nullptr, one, false, false, 0, nullptr);
        if (id < 0 && level == 1) id = m.Match7(N, -1, e, t.MaxEps, one, false, false, 0);
        t.ADBIndex = id;
        t.AType = QStringLiteral("?");
        // Unmatched items are listed only with DisplayAllRSSfeeds, and then already set aside, so
        // they are never fetched.
        if (id < 0) {
            if (PlgOpt_Torrents_DisplayAllRSSfeeds) {
                t.Downloaded = true;
                AddToTorrentList(t);
            }
            continue;
        }
        const TAnime* a = liveEntry(id);
        if (!a) continue;
        const int type = a->series_type;
        t.AType = type >= 0 && type < int(AnimeTypeNames.size()) ? QString::fromLatin1(AnimeTypeNames[type])
                                                                 : QString();
        // Only entries with a followed status are kept: my_status 1 with RSSListCurrent, 3 with
        // RSSListOnHold, 6 with RSSListPlanToWatch. A rewatch is skipped below whatever its
        // status.
        const bool wanted = (a->my_status == 1 && PlgOpt_Torrents_RSSListCurrent) ||
                            (a->my_status == 3 && PlgOpt_Torrents_RSSListOnHold) ||
                            (a->my_status == 6 && PlgOpt_Torrents_RSSListPlanToWatch);
        if (!wanted || (PlgOpt_Torrents_RSSOnlyAiringAnime && a->series_airingstatus != 2)) continue;
        if (a->my_status == 2 || a->my_status == 4 || a->my_rewatching) continue;
        AddToTorrentList(t);
    }
    TokyoStuff.clear();

    ApplyTorrentSetAside(TokyoStuff2);
    // Rows are marked by index, which works because both vectors were filled together.
    for (size_t i = 0; i < TokyoStuff2.size(); ++i)
        if (TokyoStuff2[i].Downloaded) Rows[i].Texts[4] = kSetAside;
    notify();

    bool anyOpen = false;
    for (const TTRSS& t : TokyoStuff2)
        if (!t.Downloaded) anyOpen = true;
    if (anyOpen) {
        if (PlgOpt_Torrents_TorrentEnableNotifications) SendEventCode(EvNewTorrents, kTag);
        if (PlgOpt_Torrents_TorrentEnableDownloads) {
            // Each fetch waits for the network: the items are found again by their keys.
            std::vector<QString> keys;
            // Keys are gathered first because each fetch waits, and TokyoStuff2 may change
            // meanwhile. Each item is looked up again and skipped if it is gone or already set
            // aside. With OnlyDownloadFromFilters, only items chosen by a subscription are
            // fetched.
            for (const TTRSS& t : TokyoStuff2)
                if (!t.Downloaded && (!PlgOpt_Torrents_OnlyDownloadFromFilters || t.AutoDownload))
                    keys.push_back(TorrentKey(t));
            for (const QString& key : keys) {
                const int row = RowOfKey(key);
                if (row < 0) continue;
                DownloadTorrent(row);
                if (PlgTorrents != this) return;
                QThread::msleep(25);
            }
        }
    }
    {
        // Every set-aside item is recorded; the window is repainted once for all of them.
        QuietWindow quiet(*this);
        // Keys already remembered are not added twice, because AddTorrentDiscardKey skips any key
        // the list already holds.
        for (size_t i = 0; i < TokyoStuff2.size(); ++i)
            if (TokyoStuff2[i].Downloaded) DiscardTorrent(static_cast<int>(i));
        RedoCaption();
    }
    if (!TokyoStuff2.empty()) savedLists();

    // The end of a check: busy cleared and the count-down armed once, here.
    SetStatusLabel(QString(), 0, false, kTag);
    busy.reset();
    checking_ = false;
    updateCheckButton();
    ResetTorrentsTimer();
    ClearTorrentsTaskbarState();
    notify();
}

void TPlgTorrents::savedLists() {
    // After saving, the settings window's list, when one is open, is refilled from
    // PlgTorrentsDownloaded.
    SaveSettings(true, ListTorrents, false);
    if (TorrentsSettings.settingsWindow)
        if (QWidget* w = TorrentsSettings.settingsWindow())
            if (auto* l =
                    w->findChild<QListWidget*>(QStringLiteral("PluginOptions_Torrents_TorrentDownloaded"))) {
                l->clear();
                l->addItems(PlgTorrentsDownloaded);
            }
}

void TPlgTorrents::AddTorrentDiscardItem(const QString& Key) {
    AddTorrentDiscardKey(PlgTorrentsDownloaded, Key);
}

void TPlgTorrents::DiscardTorrent(int Index) {
    // An index out of range is ignored. Otherwise the item's flag, its row's mark and its
    // remembered key all change together.
    if (Index < 0 || Index >= static_cast<int>(TokyoStuff2.size())) return;
    TokyoStuff2[Index].Downloaded = true;
    Rows[Index].Texts[4] = kSetAside;
    AddTorrentDiscardItem(TorrentKey(TokyoStuff2[Index]));
    notify();
}

void TPlgTorrents::DownloadTorrent(int Index) {
    if (Index < 0 || Index >= static_cast<int>(TokyoStuff2.size())) return;
    // No check starts until the fetch is over; after every wait the item is known by its key,
    // never by the row it had.
    struct Fetching {
        TPlgTorrents* p;
        explicit Fetching(TPlgTorrents* plugin) : p(plugin) {
            ++p->fetching_;
            p->updateCheckButton();
            p->notify();
        }
        // When PlgTorrents no longer points at this plug-in, the counter is left untouched.
        ~Fetching() {
            if (PlgTorrents != p) return;
            --p->fetching_;
            p->updateCheckButton();
            p->notify();
        }
        Fetching(const Fetching&) = delete;
        Fetching& operator=(const Fetching&) = delete;
    } fetching(this);
    SetTorrentsTaskbarState(1);
    // A copy, because the event below may run other code that changes or empties TokyoStuff2.
    const TTRSS t = TokyoStuff2[Index];
    const QString key = TorrentKey(t);
    SendEvent(EvTorrentDownloaded, t.ADBIndex, t.Episode, 0, t.Name, t.RawTTName, t.TorrentURL, kTag);
    if (PlgTorrents != this) return;
    // Every item with this key is marked, not only this row.
    for (TTRSS& item : TokyoStuff2)
        if (TorrentKey(item) == key) item.Downloaded = true;
    AddTorrentDiscardItem(key);
    TorrentsLogRows.push_back({QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                               t.Name, QString::number(t.Episode), t.TorrentURL});
    QString folder;
    bool use = false;
    // An anime that has left the list has no folder to fetch into: nothing is handed over, but
    // the item is set aside and the taskbar cleared all the same.
    bool gone = false;
    // A folder is chosen only when the list is loaded, the item is matched, the client is set up
    // and its program file exists. The anime's folder comes first when UseAnimeFolders is on. The
    // global folder replaces it when it is empty or not a folder and UseGlobalFolderIfUnset is on,
    // and always when UseGlobalFolder is on. For example, an entry with no folder, the fallback on
    // and a valid global folder give the global folder.
    if (PlgAnimeListLoaded && t.ADBIndex >= 0 && PlgOpt_Torrents_uTorrentSet &&
        QFileInfo::exists(TorrentClientProgram(PlgOpt_Torrents_uTorrentPath))) {
        const TAnime* a = liveEntry(t.ADBIndex);
        if (PlgOpt_Torrents_uTorrentUseAnimeFolders) {
            gone = !a;
            if (a) folder = a->pd_AnimeFolder;
        }
        const bool globalOk = !PlgOpt_Torrents_uTorrentGlobalFolder.isEmpty() &&
                              QFileInfo(PlgOpt_Torrents_uTorrentGlobalFolder).isDir();
        if ((folder.isEmpty() || !QFileInfo(folder).isDir()) && PlgOpt_Torrents_UseGlobalFolderIfUnset &&
            globalOk)
            folder = PlgOpt_Torrents_uTorrentGlobalFolder;
        if (PlgOpt_Torrents_uTorrentUseGlobalFolder) folder = PlgOpt_Torrents_uTorrentGlobalFolder;
        // use is true only for an existing folder. Otherwise the start step receives use as false.
        use = !folder.isEmpty() && QFileInfo(folder).isDir();
    }
    if (!gone) {
        TDownload::Start(t.TorrentURL, t.TorrentFilename, folder, t.Magnet, use);
        if (PlgTorrents != this) return;
    }
    // Every listed item of that key: the next check sets them all aside by the key anyway.
    for (size_t i = 0; i < TokyoStuff2.size(); ++i)
        if (TorrentKey(TokyoStuff2[i]) == key) DiscardTorrent(static_cast<int>(i));
    ClearTorrentsTaskbarState();
}

namespace {
// Force skips only the option check; a backend and Win7OrLater are still required.
bool torrentsTaskbarWanted(const TaskbarBackend* list, bool force) {
    return list && Win7OrLater && (force || Opt_System_UseW7Taskbar);
}
} // namespace

void TPlgTorrents::SetTorrentsTaskbarState(int State, bool Force) {
    // The last state is remembered and a repeat is not sent, so two calls with 1 reach the backend
    // once.
    if (!torrentsTaskbarWanted(TTTaskbarList3, Force) || State == TTLastTaskbarstatus) return;
    TTTaskbarList3->setProgressState(State);
    TTLastTaskbarstatus = static_cast<quint8>(State);
}

void TPlgTorrents::SetTorrentsTaskbarValue(qint64 Completed, qint64 Total, bool Force) {
    if (!torrentsTaskbarWanted(TTTaskbarList3, Force)) return;
    TTTaskbarList3->setProgressValue(Completed, Total);
}

void TPlgTorrents::ClearTorrentsTaskbarState(bool Force) {
    SetTorrentsTaskbarState(0, Force);
}

void TPlgTorrents::VisitAnimeInfo(int Index) {
    if (Index < 0 || Index >= static_cast<int>(TokyoStuff2.size())) return;
    const int id = TokyoStuff2[Index].ADBIndex;
    if (id == -1) return;
    // Only the host of the web address is used, always over https. An unmatched item, with
    // ADBIndex -1, opens nothing.
    const QUrl web(ServiceAddresses::malWebUrl());
    OpenURL(QStringLiteral("https://") + web.host() + QStringLiteral("/anime/") + QString::number(id));
}

bool TPlgTorrents::SetAnimeSubs(int AnimeID, const QString& Subs, const QString& Extra,
                                const QString& Exclude, bool RefreshWindow) {
    // Refused when the list is not loaded, when the id is not in it, or when SetSubsLine returns
    // false: for an id below 1, or when clearing a line that does not exist.
    if (!PlgAnimeListLoaded || !liveEntry(AnimeID)) return false;
    if (!SetSubsLine(PlgTorrentsSubs, AnimeID, Subs, Extra, Exclude)) return false;
    if (RefreshWindow && TorrentsSettings.settingsWindow)
        if (QWidget* w = TorrentsSettings.settingsWindow())
            if (auto* l = w->findChild<QTreeWidget*>(QStringLiteral("PluginOptions_Torrents_AssignedSubs"))) {
                // A visible row with that id is updated in place; otherwise the whole list is
                // rebuilt.
                bool found = false;
                for (QTreeWidgetItem* row : TorrentSubsRows(l)) {
                    if (row->text(0) != QString::number(AnimeID)) continue;
                    row->setText(3, Subs);
                    row->setText(4, Extra);
                    row->setText(5, Exclude);
                    found = true;
                    break;
                }
                if (!found) FillTorrentFiltersList(l);
            }
    // Listeners receive the id and the three new texts, which are empty when the subscription was
    // cleared.
    SendEvent(EvTorrentSubsUpdated, AnimeID, 0, 0, Subs, Extra, Exclude, kTag);
    return true;
}

// Runs window actions by row. Out-of-range rows are ignored, and the caption and saved lists are
// updated after the fetch.
void TPlgTorrents::RowFetched(int Index) {
    if (Index < 0 || Index >= static_cast<int>(TokyoStuff2.size())) return;
    DownloadTorrent(Index);
    RedoCaption();
    savedLists();
}

void TPlgTorrents::RowDiscarded(int Index) {
    if (Index < 0 || Index >= static_cast<int>(TokyoStuff2.size())) return;
    DiscardTorrent(Index);
    RedoCaption();
    savedLists();
}

// Whether a row is open is read from its mark, not from the item's flag. value returns an empty
// text for a row without a fifth text, so such a row counts as open.
std::vector<int> TPlgTorrents::OpenRows() const {
    std::vector<int> out;
    for (size_t i = 0; i < Rows.size(); ++i)
        if (Rows[i].Texts.value(4) != kSetAside) out.push_back(static_cast<int>(i));
    return out;
}
