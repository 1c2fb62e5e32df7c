/*
 * Adds the main window's commands outside the anime and manga pages. It inserts entries into the
 * main and tray menus and connects the plug-in switches, the notification bar buttons and the
 * Misc/Tools page widgets to their handlers. Web links are built by MainLinkUrl and opened through
 * openLink, which reports a missing maker host in the status bar. Two row colour rules are applied
 * through TMiscListPainter, and the friends check cool-down counts down in the button's "Tag"
 * property. Bar buttons get hover colours from a "ColorScheme" property that the SchemeFace event
 * filter reads when it paints. BuildMainCommands wires all of this and must run after the window's
 * widgets and menus exist.
 */
#include "ui/MainCommands.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QHash>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTreeWidget>

#include "core/SwitchUser.h"
#include "plugins/PluginIRCAudio.h"
#include "core/AppCore.h"
#include "core/AppDownloader.h"
#include "core/Dialogs.h"
#include "core/MyStrStuff.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "listservice/PluginAnimeList.h"
#include "listservice/PluginMangaList.h"
#include "listservice/NPluginTagsEditor.h"
#include "playback/AnimeDBHelp.h"
#include "playback/PluginNowPlaying.h"
#include "themes/ManageTheme.h"
#include "themes/NThemeCenter.h"
#include "themes/XSorvThemesEditor.h"
#include "ui/AnimePanels.h"
#include "ui/AboutBox.h"
#include "ui/BarMenus.h"
#include "ui/MangaPanels.h"
#include "ui/XSettings.h"
#include "ui/PluginLogging.h"
#include "ui/main.h"
#include "ui/XFileFolderTools.h"
#include "ui/XSeasonBrowser.h"

namespace {

// Removes every trailing slash, so appending a path that starts with "/" gives exactly one
// separator: a base ending in "//" loses both slashes. An empty base stays empty.
QString withoutTrailingSlash(QString base)
{
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

// Percent-encodes the UTF-8 bytes of the text, leaving only unreserved characters, so a user name
// containing "/" or a space stays one path segment.
QString encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// The switches of the plug-in menu, in menu order.
constexpr Plugins kSwitches[] = {PlugAnimeList,   PlugMangaList, PlugNetworkPlayer, PlugFileProcessing, PlugTorrents,
                                 PlugIRCVideo,    PlugIRCAudio,  PlugMSNVideo,      PlugPHPSignature,   PlugHotkeys,
                                 PlugSystemInfo,  PlugSounds,    PlugLogging,       PlugMalMessages,    PlugTwitter};

// The action is owned by the menu and inserted just above `before`, or appended when `before` is
// null. Repeated calls with the same anchor therefore keep their call order.
QAction* addEntry(QMenu* menu, QAction* before, const char* name, const QString& caption)
{
    auto* a = new QAction(caption, menu);
    a->setObjectName(QLatin1String(name));
    menu->insertAction(before, a);
    return a;
}

// The fully encoded form keeps the percent-encoded user name as it is when the address is handed
// on as text.
void openLink(MainLink link) {
    const QUrl url = MainLinkUrl(link);
    // Only the maker's pages have no address, when no maker's host is set.
    if (url.isEmpty()) {
        SetStatusBarText(ServiceAddresses::NoMakerServiceText());
        return;
    }
    OpenURL(url.toString(QUrl::FullyEncoded));
}

// Clicks on a label.
class ClickFilter : public QObject {
public:
    // The filter is a child of the watched widget, so it is deleted together with that widget.
    ClickFilter(QObject* parent, std::function<void()> onClick)
        : QObject(parent)
        , onClick_(std::move(onClick))
    {
    }
    // Acts on a left-button release only. Returning false still delivers the event to the label.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
            onClick_();
        return false;
    }

private:
    std::function<void()> onClick_;
};

// Mouse presses on a button, by button.
class PressFilter : public QObject {
public:
    // Like ClickFilter, but it reports every press with its button, and the widget still receives
    // the event.
    PressFilter(QObject* parent, std::function<void(Qt::MouseButton)> onPress)
        : QObject(parent)
        , onPress_(std::move(onPress))
    {
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress)
            onPress_(static_cast<QMouseEvent*>(e)->button());
        return false;
    }

private:
    std::function<void(Qt::MouseButton)> onPress_;
};

} // namespace

QUrl MainLinkUrl(MainLink link)
{
    const QString service = withoutTrailingSlash(ServiceAddresses::malWebUrl());
    switch (link) {
    case MainLink::ServicePanel: return QUrl(service + QStringLiteral("/panel.php?referer=sorvane"));
    case MainLink::MakerClub:
        return QUrl(service + QStringLiteral("/clubs.php?cid=") + QString::number(ServiceAddresses::MakerClubId)
                    + QStringLiteral("&referer=sorvane"));
    case MainLink::ServiceForum: return QUrl(service + QStringLiteral("/forum/?referer=sorvane"));
    // The user name comes from Opt_System_UserBox. An empty name gives an address ending in
    // "/profile/".
    case MainLink::UserProfile: return QUrl(service + QStringLiteral("/profile/") + encoded(Opt_System_UserBox));
    case MainLink::UserAnimeList: return QUrl(service + QStringLiteral("/animelist/") + encoded(Opt_System_UserBox));
    case MainLink::MakerSite: return QUrl(ServiceAddresses::makerHome());
    case MainLink::Help: return QUrl(ServiceAddresses::makerAddress(ServiceAddresses::HelpWikiPath));
    case MainLink::ChangeLog: return QUrl(ServiceAddresses::makerAddress(ServiceAddresses::ChangeLogPath));
    }
    return {};
}

// Compares the name with each switch's menu item name in kSwitches order and returns the first
// match.
int PluginOfSwitch(const QString& objectName)
{
    for (Plugins id : kSwitches)
        if (objectName == QLatin1String(PluginMenuItemName(id)))
            return id;
    return -1;
}

// The "-1" caption is checked first, so a row without an anime is grey whatever its in-list column
// says. An invalid result leaves the style's own background.
QColor FriendsRowBackground(const QString& caption, const QString& inListColumn)
{
    if (caption == QLatin1String("-1"))
        return fromColorRef(0x808080);
    // The now-playing plug-in writes "Yes".
    if (inListColumn.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
        return fromColorRef(0xFDEEBA);
    return {};
}

// A fixed text colour for anime in the user's list. Otherwise the colour is invalid, so the
// palette's text colour stays.
QColor PlayStatsRowText(bool inUserList) { return inUserList ? fromColorRef(0x800080) : QColor(); }

// strToIntDef with a default of 0 treats empty or non-numeric texts as zero. "Now" wins over
// "chat": now "2" and chat "5" give the first colour.
QColor PlayStatsRowBackground(const QString& nowColumn, const QString& chatColumn)
{
    auto nonZero = [](const QString& s) { return strToIntDef(s, 0) != 0; };
    if (nonZero(nowColumn))
        return fromColorRef(0xFDEEBA);
    if (nonZero(chatColumn))
        return fromColorRef(0xFEDAFE);
    return {};
}

TMiscListPainter::TMiscListPainter(Kind kind, QObject* parent)
    : QStyledItemDelegate(parent)
    , kind_(kind)
{
}

// The base options are set first and only the colours are overridden afterwards. The columns are
// read from the index's siblings, so every cell of a row gets the same colours whichever column is
// painted. Friends rows use columns 0 and 4; play-stats rows use columns 3 and 4 for the
// background and column 0 as the anime id.
void TMiscListPainter::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    auto text = [&index](int column) { return index.siblingAtColumn(column).data().toString(); };
    QColor back;
    if (kind_ == Friends) {
        back = FriendsRowBackground(text(0), text(4));
    } else {
        back = PlayStatsRowBackground(text(3), text(4));
        const int id = strToIntDef(text(0), 0);
        // Short-circuiting skips InUserList when the id is not positive or the anime list plug-in
        // object is null.
        const QColor fore = PlayStatsRowText(id > 0 && PlgAnimeList && PlgAnimeList->InUserList(id));
        if (fore.isValid())
            option->palette.setColor(QPalette::Text, fore);
    }
    if (back.isValid())
        option->backgroundBrush = back;
}

// Each call lowers the count by one. A Tag of 60 becomes 59, the text "59", and the result true.
// At Tag 1 the count reaches 0: the button reads "Check" again, is enabled, and the Tag is reset
// to 60 for the next check. A button without a Tag reads 0 and ends at once.
bool FriendsCooldownTick(QPushButton* button)
{
    const int left = button->property("Tag").toInt() - 1;
    if (left <= 0) {
        button->setText(QStringLiteral("Check"));
        button->setEnabled(true);
        button->setProperty("Tag", 60);
        return false;
    }
    button->setProperty("Tag", left);
    button->setText(QString::number(left));
    return true;
}

// Without a main window, or when the plug-in has no switch entry or its entry is hidden, the
// message ends after `disabled` with only a full stop.
QString PluginOffText(const QString& disabled, Plugins id)
{
    const QAction* entry = SorvMain ? SorvMain->PluginMenuItems.value(id) : nullptr;
    if (!entry || !entry->isVisible())
        return disabled + QLatin1Char('.');
    // The captions as shown, without their access-key markers.
    return disabled + QStringLiteral(". Turn it on under Menu (\u2261) > %1 > %2.")
                          .arg(SorvMain->PluginsMenu->menuAction()->iconText(), entry->iconText());
}

void SendTwitterMessageClick()
{
    // When the plug-in is off, the message says where to switch it on and nothing is sent.
    if (!IsPluginLoaded(PlugTwitter)) {
        Dialogs::message(MainFace.window, PluginOffText(QStringLiteral("Twitter plugin is disabled"), PlugTwitter),
                         QCoreApplication::applicationName());
        return;
    }
    QString text;
    // A cancelled prompt sends nothing. An accepted one sends its text as typed.
    if (!Dialogs::prompt(MainFace.window, QCoreApplication::applicationName(), QStringLiteral("Type message to twit"), text))
        return;
    SendEvent(EvTwitterSendRequest, 0, 0, 0, text, QString(), QString(), QStringLiteral("from main"));
}

// Only the stored theme name changes and nothing is repainted now, hence the restart notice.
void NoThemeModeClick()
{
    ThemeStore = QStringLiteral("No Theme");
    Dialogs::message(MainFace.window, QStringLiteral("Restart required to apply default theme"), QCoreApplication::applicationName());
}

void OfflineEditEpisodeClick()
{
    QString text;
    if (!Dialogs::prompt(MainFace.window, QStringLiteral("Offline Edit: Episode (will not sync when api returns)"),
                         QStringLiteral("Enter new episode number"), text))
        return;
    bool ok = false;
    const int episode = text.toInt(&ok);
    // Accepts digits only. toInt alone would take a sign such as "-3", which the digit check
    // rejects. An empty text or one too large for an int (ok false) is also ignored. For example,
    // "12" sends 12.
    if (text.isEmpty() || !ok || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        return;
    // The open anime panel's tag, or 0 when no anime panel page exists.
    const int id = AnimePanelsPage ? AnimePanelsPage->APanelContainerTag : 0;
    SendEvent(EvEpisodeUpdated, id, episode, 0, QString(), QString(), QString(), QStringLiteral("Offline Edit Episode"));
}

void ExportAnimeListClick()
{
    // Both the loaded flag and a non-null plug-in object are needed before the call. The same test
    // is used by the manga export and the anime import.
    if (IsPluginLoaded(PlugAnimeList) && PlgAnimeList)
        PlgAnimeList->ExportAnimeXML();
    else
        Dialogs::message(MainFace.window, QStringLiteral("AnimeList plugin is not enabled."), QCoreApplication::applicationName());
}

void ExportMangaListClick()
{
    if (IsPluginLoaded(PlugMangaList) && PlgMangaList)
        PlgMangaList->ExportMangaXML();
    else
        Dialogs::message(MainFace.window, QStringLiteral("MangaList plugin is not enabled."), QCoreApplication::applicationName());
}

void ImportAnimeListClick()
{
    if (IsPluginLoaded(PlugAnimeList) && PlgAnimeList)
        PlgAnimeList->ImportXMLList();
    else
        Dialogs::message(MainFace.window, QStringLiteral("AnimeList plugin is not enabled."), QCoreApplication::applicationName());
}

void LogWindowOfflineModeClick()
{
    // Reading the log does not switch the logging on: its notice would then come at every start.
    OpenLogsWindow();
}

void CheckFriendsClick(TSorvMain* w)
{
    // The list is cleared first, so it is empty even when the check is refused or no now-playing
    // plug-in object exists.
    w->FriendsLV->clear();
    if (!IsPluginLoaded(PlugAnimeList)) {
        Dialogs::message(w, QStringLiteral("AnimeList plugin must be enabled"), QCoreApplication::applicationName());
        return;
    }
    if (PlgNowPlaying)
        PlgNowPlaying->ListFriendsNowPlaying();
}

void PrivacyLabelClick()
{
    // What the friends list shows of the user is set on the now-playing page.
    ShowSettingsWindowOnPage(QStringLiteral("ButtonNowPlaying"), QStringLiteral("NowPlayingGroup"));
}

HoverSchemes BarButtonHoverSchemes(const QString& objectName)
{
    // Names are matched exactly and case-sensitively, one row at a time. An unknown name gives {0,
    // 0}, and callers read an `enter` of 0 as "no hover colours".
    static const struct {
        const char* name;
        HoverSchemes schemes;
    } table[] = {
        {"AppUpdateButton", {7, 2}},       {"ButtonMALUpdatesUpdateNow", {7, 2}}, {"ButtonIRCAudioSend", {7, 2}},
        {"AppUpdateCancelButton", {10, 4}}, {"ButtonMALUpdatesCancel", {10, 4}}, {"ButtonIRCVideoCancel", {10, 4}},
        {"ButtonIRCAudioUnPlug", {10, 4}},  {"XiButton3", {10, 4}},               {"ButtonIRCAudioSetup", {8, 1}},
        {"XiButton2", {8, 1}},              {"APanelEpBack", {8, 1}},            {"APanelEpPlus", {8, 1}},
    };
    for (const auto& row : table)
        if (objectName == QLatin1String(row.name))
            return row.schemes;
    return {};
}

QColor ButtonSchemeColour(int scheme)
{
    // Face colours of the schemes the bars use (COLORREF values): calm ones at rest, bright
    // ones under the mouse.
    switch (scheme) {
    case 1: return fromColorRef(0xE0D8D0); // setup, at rest
    case 2: return fromColorRef(0xC8E8C8); // update and send, at rest
    case 4: return fromColorRef(0xC8C8F0); // cancel and unplug, at rest
    case 7: return fromColorRef(0x80E080); // update and send, hovered
    case 8: return fromColorRef(0xF0C890); // setup, hovered
    case 10: return fromColorRef(0x8080FF); // cancel and unplug, hovered
    // Every other scheme, 0 included, is invalid, so SchemeFace leaves the painting to the button.
    default: return {};
    }
}

namespace {

// Paints a button with its scheme's face colour, and switches a bar button's scheme as the mouse
// enters and leaves it. The colour is given only to the painting, as a palette kept per scheme:
// the button's own palette and style never change, so the style's cached button pictures (keyed
// on the palette) are made once per look and state. A style sheet would cost a new palette at
// every paint (the style sheet style copies and recolours the palette each time), and a palette
// set per hover a new one at every enter and leave; each new palette leaves new pictures in the
// picture cache.
class SchemeFace : public QObject {
public:
    // The filter is the button's child: it dies with the button, and SetButtonScheme finds it
    // there to install it only once.
    explicit SchemeFace(QPushButton* button) : QObject(button), button_(button) {}

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Each button has its own filter, and the watched-object check keeps it to its own button.
        if (watched != button_)
            return false;
        // The schemes are looked up again from the object name at each enter and leave. Buttons
        // without hover schemes keep the scheme they were given.
        if (e->type() == QEvent::Enter || e->type() == QEvent::Leave) {
            const HoverSchemes s = BarButtonHoverSchemes(watched->objectName());
            if (s.enter != 0)
                SetButtonScheme(button_, e->type() == QEvent::Enter ? s.enter : s.leave);
        } else if (e->type() == QEvent::Paint) {
            // With a valid face colour, the filter paints the button and returns true so
            // QPushButton does not paint over it. Otherwise the event goes on to the button's own
            // paint.
            const QColor face = ButtonSchemeColour(button_->property("ColorScheme").toInt());
            if (!face.isValid())
                return false;
            paint(face);
            return true;
        }
        return false;
    }

private:
    // What QPushButton paints, with the face colour in the palette.
    void paint(const QColor& face)
    {
        // The derived struct exposes the protected initStyleOption as a member pointer, so it can
        // be called on the button from outside. This fills the same options QPushButton paints
        // with.
        struct Options : QPushButton {
            using QPushButton::initStyleOption;
        };
        QStyleOptionButton option;
        (button_->*(&Options::initStyleOption))(&option);
        option.palette = facePalette(option.palette, face);
        QStylePainter painter(button_);
        painter.drawControl(QStyle::CE_PushButton, option);
    }

    // The button's palette with the face colour on the roles a background colour of a style
    // sheet sets; made again only when the button's own palette changes.
    const QPalette& facePalette(const QPalette& own, const QColor& face)
    {
        // One palette is kept per face colour. It is rebuilt only when the button's own palette
        // cacheKey differs from the stored one, so repeated paints reuse the same palette object.
        Kept& kept = kept_[face.rgba()];
        if (kept.ownKey != own.cacheKey()) {
            kept.ownKey = own.cacheKey();
            kept.palette = own;
            for (QPalette::ColorRole role : {QPalette::Button, QPalette::Window, QPalette::Base})
                kept.palette.setBrush(role, face);
        }
        return kept.palette;
    }

    struct Kept {
        qint64 ownKey = 0;
        QPalette palette;
    };
    // Not owned: the filter is itself the button's child.
    QPushButton* button_;
    QHash<QRgb, Kept> kept_;
};

} // namespace

void SetButtonScheme(QPushButton* button, int scheme)
{
    // The filter is looked up among direct children only, so a filter belonging to a nested widget
    // does not count.
    if (!button->findChild<SchemeFace*>(QString(), Qt::FindDirectChildrenOnly))
        button->installEventFilter(new SchemeFace(button));
    // An unset property is an invalid QVariant, unequal to any int, so the first call always sets
    // the scheme. A repeated scheme causes no repaint.
    if (button->property("ColorScheme") == QVariant(scheme))
        return;
    button->setProperty("ColorScheme", scheme);
    // update() schedules a paint, which the filter draws with the new face colour.
    button->update();
}

// Entries flagged with the property are removed and deleted through deleteLater. Deletion is
// deferred to the event loop, so an entry whose triggered signal is being handled is not destroyed
// during the call. Unflagged fixed entries stay in place.
void RebuildThemeMenu(TSorvMain* w)
{
    static const char* const entryProperty = "ThemeEntry";
    QMenu* menu = w->hemes1;
    for (QAction* a : menu->actions())
        if (a->property(entryProperty).toBool()) {
            menu->removeAction(a);
            a->deleteLater();
        }
    // The header is created once and found again by its object name among the menu's direct
    // children. New theme entries are appended after everything already in the menu.
    if (!menu->findChild<QAction*>(QStringLiteral("LoadThemes1"), Qt::FindDirectChildrenOnly)) {
        QAction* header = new QAction(QStringLiteral("-- Load Themes --"), menu);
        header->setObjectName(QStringLiteral("LoadThemes1"));
        header->setEnabled(false);
        menu->addAction(header);
    }
    for (int i = 0; i < ThemesList.size(); ++i) {
        const QString name = ThemesList.at(i);
        QAction* entry = menu->addAction(name);
        entry->setProperty(entryProperty, true);
        entry->setData(i); // the entry's tag
        // The name is captured by value, so the entry still loads its own theme after ThemesList
        // changes.
        QObject::connect(entry, &QAction::triggered, w, [name] { LoadTheme(name); });
    }
}

// findChildren searches recursively. A button that already has a ColorScheme, or that has no hover
// schemes, is skipped.
void InstallHoverSchemes(QWidget* root)
{
    for (QPushButton* b : root->findChildren<QPushButton*>()) {
        const HoverSchemes s = BarButtonHoverSchemes(b->objectName());
        // A button reached through two roots (a page inside the window) keeps the scheme it has.
        if (s.enter == 0 || b->property("ColorScheme").isValid())
            continue;
        SetButtonScheme(b, s.leave);
    }
}

void BuildMainCommands(TSorvMain* w)
{
    // The bar buttons' hover colours.
    InstallHoverSchemes(w);

    // Main menu.
    QMenu* m = w->MainMenuPopup;
    QAction* noTheme = w->hemes1->addAction(QStringLiteral("< No Theme >"));
    noTheme->setObjectName(QStringLiteral("NoThemeMode1"));
    QObject::connect(noTheme, &QAction::triggered, w, [] { NoThemeModeClick(); });
    QAction* themeEditor = w->hemes1->addAction(QStringLiteral("Theme Editor"));
    themeEditor->setObjectName(QStringLiteral("hemeMaker1"));
    QObject::connect(themeEditor, &QAction::triggered, w, [w] { OpenThemeEditor(w); });
    QAction* themeCenter = new QAction(QStringLiteral("Theme Center"), m);
    themeCenter->setObjectName(QStringLiteral("hemeCenter1"));
    const QList<QAction*> entries = m->actions();
    // Theme Center goes right after the theme submenu. It is appended when that submenu is missing
    // or is the last entry.
    const qsizetype themesAt = entries.indexOf(w->hemes1->menuAction());
    m->insertAction(themesAt >= 0 && themesAt + 1 < entries.size() ? entries[themesAt + 1] : nullptr, themeCenter);
    QObject::connect(themeCenter, &QAction::triggered, w, [] { ShowThemesCenter(); });
    // Every entry below is inserted above the action that follows the Plugins submenu. With that
    // single anchor they appear right after the submenu in call order. A null anchor appends them
    // at the end of the menu.
    QAction* afterPlugins = nullptr;
    const QList<QAction*> all = m->actions();
    const qsizetype pluginsAt = all.indexOf(w->PluginsMenu->menuAction());
    if (pluginsAt >= 0 && pluginsAt + 1 < all.size())
        afterPlugins = all[pluginsAt + 1];
    QAction* season = addEntry(m, afterPlugins, "SeasonBrowser1", QStringLiteral("Season Browser"));
    // The season browser button's command, while the button says the window is not open.
    QObject::connect(season, &QAction::triggered, w, [w] {
        // The menu entry does nothing while the season browser button is disabled.
        if (w->ButtonSeasonBrowser->isEnabled()) ShowSeasonBrowser();
    });
    QAction* users = addEntry(m, afterPlugins, "ManageUsers1", QStringLiteral("Manage Users"));
    QObject::connect(users, &QAction::triggered, w, [w] {
        // The window frees itself when closed: it lives on the heap, shown modal.
        auto* dialog = new TSwitchUserDialog(w);
        // Application modality blocks the other windows while the show() call returns at once.
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
    });
    QAction* themesFolder = addEntry(m, afterPlugins, "Openthemesfolder1", QStringLiteral("Open themes folder"));
    QObject::connect(themesFolder, &QAction::triggered, w, [] { OpenThemesFolder(); });
    QAction* settings = addEntry(m, afterPlugins, "Settings1", QStringLiteral("Settings"));
    QObject::connect(settings, &QAction::triggered, w, [] { ShowSettingsWindow(); });
    QAction* plugins = addEntry(m, afterPlugins, "Plugins1", QStringLiteral("Plugins"));
    QObject::connect(plugins, &QAction::triggered, w, [] { ShowSettingsWindowOnPage("ButtonPlugins", "PluginsGroup"); });
    QAction* logs = addEntry(m, afterPlugins, "LogWindowOfflineMode1", QStringLiteral("Log Window / Offline Mode"));
    QObject::connect(logs, &QAction::triggered, w, [] { LogWindowOfflineModeClick(); });
    QAction* twitter = addEntry(m, afterPlugins, "SentTwittermessage1", QStringLiteral("Send Twitter message"));
    QObject::connect(twitter, &QAction::triggered, w, [] { SendTwitterMessageClick(); });
    // The separator uses the same anchor, so it falls between the commands above and the links
    // that follow.
    m->insertSeparator(afterPlugins);
    const struct {
        const char* name;
        QString caption;
        MainLink link;
    } links[] = {
        {"SorvaneClub1", QStringLiteral("Sorvane Club"), MainLink::MakerClub},
        // Named for people: the address is where the entry leads, not what it is called.
        {"MyAnimeListnet1", QStringLiteral("MyAnimeList Website"), MainLink::ServicePanel},
        {"MALForums1", QStringLiteral("MAL Forums"), MainLink::ServiceForum},
        {"SorvWebsite1", QStringLiteral("Sorvane Website"), MainLink::MakerSite},
        {"MyProfile1", QStringLiteral("My Profile"), MainLink::UserProfile},
        {"MyAnimeList1", QStringLiteral("My Anime List"), MainLink::UserAnimeList},
    };
    for (const auto& l : links) {
        QAction* a = addEntry(m, afterPlugins, l.name, l.caption);
        // The enum is copied out so that each lambda holds its own link value rather than a
        // reference into the local array.
        const MainLink link = l.link;
        QObject::connect(a, &QAction::triggered, w, [link] { openLink(link); });
    }
    m->insertSeparator(afterPlugins);
    QAction* exportAnime =
        addEntry(m, afterPlugins, "ExportAnimeListforimportXML1", QStringLiteral("Export Anime List (for import)"));
    QObject::connect(exportAnime, &QAction::triggered, w, [] { ExportAnimeListClick(); });
    QAction* exportManga =
        addEntry(m, afterPlugins, "ExportMangaListforimportXML1", QStringLiteral("Export Manga List (for import)"));
    QObject::connect(exportManga, &QAction::triggered, w, [] { ExportMangaListClick(); });
    addEntry(m, afterPlugins, "OfflineAddAnimeEntry1", QStringLiteral("Offline: Add Anime Entry"))->setEnabled(false);
    QAction* import = addEntry(m, afterPlugins, "ImportAnimeListfromexportedXML1",
                               QStringLiteral("Import Anime List (from exported XML)"));
    QObject::connect(import, &QAction::triggered, w, [] { ImportAnimeListClick(); });
    import->setVisible(false);
    import->setEnabled(false);
    // Help and About are placed just above Exit1 rather than after the Plugins submenu.
    QAction* help = addEntry(m, w->Exit1, "HelpAbout1", QStringLiteral("Help (Online)"));
    QObject::connect(help, &QAction::triggered, w, [] { openLink(MainLink::Help); });
    QAction* about = addEntry(m, w->Exit1, "AboutSorvane1", QStringLiteral("About Sorvane"));
    QObject::connect(about, &QAction::triggered, w, [] { ShowAboutBox(); });
    QObject::connect(w->PlayNext2, &QAction::triggered, w, [] { SendEventCode(EvPlayNextRequest, QStringLiteral("Main PlayNext")); });

    // Plug-in switches: the tick follows the plug-in's signals, never the click alone.
    for (auto it = w->PluginMenuItems.cbegin(); it != w->PluginMenuItems.cend(); ++it) {
        QAction* a = it.value();
        const int id = PluginOfSwitch(a->objectName());
        if (id < 0)
            continue;
        QObject::connect(a, &QAction::triggered, w, [a, id] {
            TogglePlugin(static_cast<Plugins>(id));
            // After the toggle, the tick is set from the real loaded state, so a plug-in that
            // failed to load stays unticked.
            a->setChecked(IsPluginLoaded(static_cast<Plugins>(id)));
        });
    }

    // Tray menu.
    QMenu* t = w->TrayIconMenu;
    QAction* traySep = nullptr;
    // The tray entries go above the first separator, or at the end when the tray menu has none.
    for (QAction* a : t->actions())
        if (a->isSeparator()) {
            traySep = a;
            break;
        }
    const struct {
        const char* name;
        QString caption;
        MainLink link;
    } trayLinks[] = {
        {"VisitMAL2", QStringLiteral("MyAnimeList Website"), MainLink::ServicePanel},
        {"VisitMALClub2", QStringLiteral("Sorvane Club"), MainLink::MakerClub},
        {"VisitSorvaneWebsite2", QStringLiteral("Sorvane Website"), MainLink::MakerSite},
        {"YourProfile2", QStringLiteral("My Profile"), MainLink::UserProfile},
    };
    // The final tray order above the separator is Settings, the four links, the Tools submenu,
    // then Play Next Episode.
    QAction* traySettings = addEntry(t, traySep, "SettingsWindow2", QStringLiteral("Settings"));
    QObject::connect(traySettings, &QAction::triggered, w, [] { ShowSettingsWindow(); });
    for (const auto& l : trayLinks) {
        QAction* a = addEntry(t, traySep, l.name, l.caption);
        const MainLink link = l.link;
        QObject::connect(a, &QAction::triggered, w, [link] { openLink(link); });
    }
    // The Tools submenu is owned by the tray menu.
    auto* tools = new QMenu(QStringLiteral("Tools"), t);
    tools->setObjectName(QStringLiteral("AnimeMangaList2"));
    // Both tools are reachable from the tray: the file rename tool is the file and folder tools.
    QAction* renameTool = tools->addAction(QStringLiteral("File Rename Tool"));
    renameTool->setObjectName(QStringLiteral("FileRenameTool2"));
    QObject::connect(renameTool, &QAction::triggered, w, [] { FileFolderToolsLoad(); });
    QAction* themeMaker = tools->addAction(QStringLiteral("Theme Maker"));
    themeMaker->setObjectName(QStringLiteral("hemeMaker2"));
    QObject::connect(themeMaker, &QAction::triggered, w, [w] { OpenThemeEditor(w); });
    t->insertMenu(traySep, tools);
    QAction* playNext = addEntry(t, traySep, "PlayNextEpisode1", QStringLiteral("Play Next Episode"));
    QObject::connect(playNext, &QAction::triggered, w,
                     [] { SendEventCode(EvPlayNextRequest, QStringLiteral("Tray PlayNext")); });

    // Top buttons.
    w->NewMalMessages->installEventFilter(new PressFilter(w->NewMalMessages, [](Qt::MouseButton b) {
        // Presses of other buttons are ignored here, and the event still reaches the widget.
        if (b == Qt::LeftButton)
            SendEventCode(EvMessagesIconLeftClick, QStringLiteral("Main Msg Left"));
        else if (b == Qt::RightButton)
            SendEventCode(EvMessagesIconRightClick, QStringLiteral("Main Msg Right"));
    }));

    // The menu button's other buttons open the settings window.
    QObject::connect(w->MainMenuButton, &TNImgButton::OnMouseUp, w, [](Qt::MouseButton b) {
        // The left button is not handled here.
        if (b == Qt::RightButton)
            ShowSettingsWindowOnPage("ButtonPlugins", "PluginsGroup");
        else if (b == Qt::MiddleButton)
            ShowSettingsWindowOnPage("ButtonSystem", "SystemGroup");
    });

    // Bar buttons.
    QObject::connect(w->ButtonIRCAudioSetup, &QPushButton::clicked, w,
                     [] { ShowSettingsWindowOnPage("ButtonPlugins", "IRCAudioGroup"); });
    QObject::connect(w->XiButton2, &QPushButton::clicked, w,
                     [] { ShowSettingsWindowOnPage("ButtonPlugins", "SysInfoGroup"); });
    QObject::connect(w->AppUpdateButton, &QPushButton::clicked, w, [w] {
        // The button is disabled before the download starts, so a second click cannot start
        // another one.
        w->AppUpdateButton->setEnabled(false);
        StartAppUpdateDownload();
    });
    QObject::connect(w->AppUpdateCancelButton, &QPushButton::clicked, w, [w] { w->UpdatesBar->hide(); });
    w->WhatsNewPic->installEventFilter(new ClickFilter(w->WhatsNewPic, [] { openLink(MainLink::ChangeLog); }));
    QObject::connect(w->ButtonMALUpdatesUpdateNow, &QPushButton::clicked, w,
                     [] { SendEventCode(EvForceUpdateNow, QStringLiteral("Main Update Now")); });
    QObject::connect(w->ButtonMALUpdatesCancel, &QPushButton::clicked, w,
                     [] { SendEventCode(EvCancelScheduledUpdate, QStringLiteral("Main Update Cancel")); });
    QObject::connect(w->ButtonIRCVideoCancel, &QPushButton::clicked, w,
                     [] { SendEventCode(EvIrcChatRequest, QStringLiteral("Main IRC Video Cancel")); });
    // The audio menu is set up before the send button can pop it up at the cursor.
    SetupIrcAudioMenu(w->IRCMenu_Audio);
    QObject::connect(w->ButtonIRCAudioSend, &QPushButton::clicked, w,
                     [w] { w->IRCMenu_Audio->popup(QCursor::pos()); });
    QObject::connect(w->ButtonIRCAudioUnPlug, &QPushButton::clicked, w, [] { TogglePlugin(PlugIRCAudio); });
    QObject::connect(w->JvSpeedButton7, &QPushButton::clicked, w, [w] { w->IRCMenu_SysInfo->popup(QCursor::pos()); });
    QObject::connect(w->XiButton3, &QPushButton::clicked, w, [] { TogglePlugin(PlugSystemInfo); });

    // Misc/Tools page.
    QObject::connect(w->ButtonTagsEditor, &QPushButton::clicked, w, [w] {
        w->ButtonTagsEditor->setEnabled(false);
        ShowTagsEditor();
    });
    QObject::connect(w->ButtonSeasonBrowser, &QPushButton::clicked, w, [] { ShowSeasonBrowser(); });
    w->Label10->installEventFilter(new ClickFilter(w->Label10, [] { ShowRecognitionReport(); }));
    // The cool-down count that FriendsCooldownTick lowers starts at 60.
    w->BtCheckFriends->setProperty("Tag", 60);
    // Each delegate is parented to its list, and the kind selects which row colour rule it
    // applies.
    w->FriendsLV->setItemDelegate(new TMiscListPainter(TMiscListPainter::Friends, w->FriendsLV));
    w->PlayStatsLV->setItemDelegate(new TMiscListPainter(TMiscListPainter::PlayStats, w->PlayStatsLV));
    QObject::connect(w->BtCheckFriends, &QPushButton::clicked, w, [w] { CheckFriendsClick(w); });
    QObject::connect(w->PrivacyLabel, &QLabel::linkActivated, w, [] { PrivacyLabelClick(); });
    QObject::connect(w->ButtonBatchId, &QPushButton::clicked, w, [w] {
        w->ButtonBatchId->setEnabled(false);
        FileFolderToolsLoad();
    });
    const struct {
        QPushButton* button;
        int count;
    } stats[] = {{w->Stats15Button, 15}, {w->Stats30Button, 30}, {w->Stats50Button, 50}, {w->Stats100Button, 100}};
    for (const auto& st : stats) {
        const int n = st.count;
        // n is captured by value, so each button asks for its own count.
        QObject::connect(st.button, &QPushButton::clicked, w, [n] {
            if (PlgNowPlaying)
                PlgNowPlaying->ListMostWatchedXML(n); // it disables the four buttons while it loads
        });
    }
    QObject::connect(w->FriendsTimer, &QTimer::timeout, w, [w] {
        // The timer stops as soon as a tick reports that the cool-down has ended.
        if (!FriendsCooldownTick(w->BtCheckFriends))
            w->FriendsTimer->stop();
    });
    QObject::connect(w->PlayStatsLV, &QTreeWidget::itemDoubleClicked, w, [](QTreeWidgetItem* item) {
        const QString service = withoutTrailingSlash(ServiceAddresses::malWebUrl());
        // Column 0 holds the anime id. A non-numeric id becomes 0 through strToIntDef.
        OpenURL(service + QStringLiteral("/anime/") + QString::number(strToIntDef(item->text(0), 0)));
    });

    // Every bar menu draws its entries the same way; their hints show in balloons.
    auto* hints = new TMenuHints(w->PopupHints, w);
    for (QMenu* menu : {w->MainMenuPopup, w->TrayIconMenu, w->MenuLinksAndFolders, w->IRCMenu_Audio,
                        w->IRCMenu_SysInfo}) {
        // Only the links and folders menu gets its own caption; every other bar menu gets
        // "Sorvane".
        MakeBarMenu(menu, menu == w->MenuLinksAndFolders ? QStringLiteral("Links & Folders") : QStringLiteral("Sorvane"));
        hints->watch(menu);
    }
    // The panel pages may not exist, so their menus are watched only when present.
    if (MangaPanelsPage)
        hints->watch(MangaPanelsPage->MPanelMenu);
    if (AnimePanelsPage) {
        hints->watch(AnimePanelsPage->APanelMenu);
        QObject::connect(AnimePanelsPage->OfflineEditepisode1, &QAction::triggered, w, [] { OfflineEditEpisodeClick(); });
    }
}
