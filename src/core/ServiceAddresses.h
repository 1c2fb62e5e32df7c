#pragma once
// Addresses of the outside services the program talks to. Each one is a built-in default that an
// environment variable overrides, so manual runs and tests can point the program at local servers.
#include <QString>
#include <QtGlobal>

namespace ServiceAddresses {

inline QString fromEnv(const char* name, const QString& fallback) {
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

// The list service's OAuth 2 authorization server (".../authorize" and ".../token" live below it).
inline QString malAuthUrl() { return fromEnv("SORVANE_MAL_AUTH_URL", QStringLiteral("https://myanimelist.net/v1/oauth2")); }
// The list service's API v2 base.
inline QString malApiUrl() { return fromEnv("SORVANE_MAL_API_URL", QStringLiteral("https://api.myanimelist.net/v2")); }
// The list service's web site (pages opened in the browser, the older XML search, the friends page).
inline QString malWebUrl() { return fromEnv("SORVANE_MAL_WEB_URL", QStringLiteral("https://myanimelist.net")); }
// The torrent index whose search page the anime panels open.
inline QString torrentIndexUrl() { return fromEnv("SORVANE_TORRENT_INDEX_URL", QStringLiteral("https://www.tokyotosho.info")); }
// The second torrent feed site (the first is the torrent index above).
inline QString torrentFeed2Url() { return fromEnv("SORVANE_TORRENT_FEED2_URL", QStringLiteral("https://nyaa.si")); }
// The maker's web host (version check, season data, statistics, chat presence, reports, web
// pages). Nobody runs one by default: it is empty unless SORVANE_MAKER_URL names one, and then
// every feature that needs it sends nothing and says so (NoMakerServiceText).
inline QString makerUrl() { return qEnvironmentVariable("SORVANE_MAKER_URL").trimmed(); }
// A maker's host is set.
inline bool hasMakerService() { return !makerUrl().isEmpty(); }
// The one line a feature the user opened shows when it needs the maker's host and none is set
// (how to set one is the README's business, not a window's).
inline QString NoMakerServiceText() {
    return QStringLiteral("This needs the maker's service, which is not set up.");
}
// The IRC server of the per-anime chat rooms and its port.
// The music service whose track pages the IRC audio announcement links.
inline QString musicServiceUrl() { return fromEnv("SORVANE_MUSIC_URL", QStringLiteral("http://www.last.fm")); }
inline QString chatIrcHost() { return fromEnv("SORVANE_CHAT_IRC_HOST", QStringLiteral("irc.rizon.net")); }
inline quint16 chatIrcPort() {
    bool ok = false;
    const uint port = qEnvironmentVariable("SORVANE_CHAT_IRC_PORT").toUInt(&ok);
    return ok && port > 0 && port <= 65535 ? static_cast<quint16>(port) : quint16(6667);
}
// The OAuth client id registered with the list service: the environment's SORVANE_MAL_CLIENT_ID
// when set, else the one the user entered (`entered`, the profile's setting), else the build's
// default (CMake cache variable SORVANE_MAL_CLIENT_ID). Surrounding blanks do not count.
inline QString malClientId(const QString& entered = {}) {
    const QString user = entered.trimmed();
    return fromEnv("SORVANE_MAL_CLIENT_ID", user.isEmpty() ? QStringLiteral(SORVANE_DEFAULT_CLIENT_ID) : user).trimmed();
}
// The environment names the client id: what the user enters is not used.
inline bool malClientIdFromEnv() { return !qEnvironmentVariable("SORVANE_MAL_CLIENT_ID").trimmed().isEmpty(); }
// The address the service sends the browser back to after a sign-in; a client id must be
// registered with exactly this address.
inline constexpr const char* OAuthRedirectUrl = "http://localhost:7700/sorvane";
// The service's page where a program's client id is registered.
inline QString malApiConfigUrl() { return malWebUrl() + QStringLiteral("/apiconfig"); }
// The client key string: the user agent of most requests to the maker's services and to the list
// service's web pages. A built-in key, configurable like the addresses.
inline QString clientKey() {
    return fromEnv("SORVANE_CLIENT_KEY", QStringLiteral("api-sorvane-5C1E7A03F9D4B62E0A8F37C51D94E2B7"));
}
// Twitter's API host (the sign-in steps and status updates) and its web host (the page on which
// the user authorises the program and reads the PIN).
inline QString twitterApiUrl() { return fromEnv("SORVANE_TWITTER_API_URL", QStringLiteral("https://api.twitter.com")); }
inline QString twitterWebUrl() { return fromEnv("SORVANE_TWITTER_WEB_URL", QStringLiteral("https://api.twitter.com")); }
// Overrides of the Twitter application's credentials (consumer key and secret); empty when unset.
// The user's own app's credentials are set on the Twitter plug-in's settings page.
inline QString twitterConsumerKey() { return fromEnv("SORVANE_TWITTER_CONSUMER_KEY", QString()); }
inline QString twitterConsumerSecret() { return fromEnv("SORVANE_TWITTER_CONSUMER_SECRET", QString()); }
// An address on the maker's host: its base (without a trailing "/") followed by one of the
// paths below; empty when no maker's host is set.
inline QString makerAddress(const char* path) {
    QString base = makerUrl();
    if (base.isEmpty()) return {};
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1String(path);
}
// The maker's home address, sent as the referring page (Referer header) with that user agent;
// a null text without a maker's host, so that the header is left out.
inline QString makerHome() { return makerAddress("/"); }

// Requests to the maker's services (paths on the maker's host).
inline constexpr const char* VersionPath = "/ver";
inline constexpr const char* SeasonIndexPath = "/Sorvane/Seasons/index.txt";
inline constexpr const char* SeasonDataPath = "/Sorvane/Seasons/"; // + season name + ".xml"
inline constexpr const char* MostWatchedPath = "/apps/vodorovuzu2.php?mostwatchedxml="; // + query value
inline constexpr const char* FriendsWatchingPath = "/apps/vodorovuzu2.php?userwatching="; // + user names
inline constexpr const char* ChatPresencePath = "/apps/vodorovuzu2.php?livechat"; // POST id, user, username, anime
inline constexpr const char* RecognitionReportPath = "/Sorvane/rec.php"; // POST addline

// The maker's web pages, opened in the browser.
inline constexpr const char* HelpWikiPath = "/Sorvane/wiki/index.php?title=Main_Page";
inline constexpr const char* HelpFileFolderToolsPath = "/Sorvane/wiki/index.php?title=File/Folder_Tools";
inline constexpr const char* HelpFileProcessingPath = "/Sorvane/wiki/index.php?title=File_processing";
inline constexpr const char* DonationsPath = "/Sorvane/donations.htm";
inline constexpr const char* ThemesPagePath = "/themes.php";
inline constexpr const char* ThemeInfoPath = "/index.php?go=themes&action=info&id="; // + theme id
inline constexpr const char* BugTrackerPath = "/Sorvane/bugs/view_all_bug_page.php";
inline constexpr const char* ChangeLogPath = "/changelog.php";
// The program's help topic in the list service's forum (opened with "/forum/?topicid=").
inline constexpr int HelpForumTopicId = 1;

// The maker's club on the list service (its "cid").
inline constexpr int MakerClubId = 13021;

// The query item that links to the list service's web pages carry, appended with "?" or "&".
inline constexpr const char* ListServiceReferer = "referer=sorvane";

} // namespace ServiceAddresses
