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
// The maker's web host (version check, season data, statistics, reports, web pages).
inline QString makerUrl() { return fromEnv("SORVANE_MAKER_URL", QStringLiteral("https://www.sorvane.net")); }
// The OAuth client id registered with the list service: the build's default (CMake cache
// variable SORVANE_MAL_CLIENT_ID) unless the environment names another.
inline QString malClientId() { return fromEnv("SORVANE_MAL_CLIENT_ID", QStringLiteral(SORVANE_DEFAULT_CLIENT_ID)); }
// The client key string sent as user agent to the maker's services.
inline QString clientKey() {
    return fromEnv("SORVANE_CLIENT_KEY", QStringLiteral("api-sorvane-5C1E7A03F9D4B62E0A8F37C51D94E2B7"));
}

} // namespace ServiceAddresses
