#pragma once
// The Messenger plug-in: puts the anime being watched into a chat client's "now playing" line,
// with the copy-data record that music players send to the client's windows, and clears the
// line when playing stops. No such client runs on this system: the record is built in full and
// handed to the copy-data layer, which finds no window to take it.
#include <QByteArray>
#include <QString>

#include "core/PluginsEngine_definitions.h"

// The window class of the chat client and the record's number.
extern const QString MessengerWindowClass; // "MsnMsgrUIManager"
constexpr quint32 MessengerCopyDataId = 1351;
// The longest line the record carries.
constexpr int MessengerLineMax = 92;

// What the line tells.
struct MessengerLineArgs {
    QString anime;
    int ep = 0;
    int eptotal = 0;
    int score = 0;
    int AnID = 0;          // 0: not in the list
    QString subGroup;      // the release group of the playing file
    bool unknownEps = false; // the list entry's episode count is not known
};
// The template with its tokens filled, " ~ Sorvane" appended when the product is not named,
// cut to MessengerLineMax characters.
QString MessengerLine(const QString& templ, const MessengerLineArgs& args);
// The 256-byte record: 128 UTF-16 (little-endian) code units, the text padded with zeros. `show`
// false clears the line.
QByteArray MessengerPayload(bool show, const QString& line);

// The trigger shared by the announcements: the live data of the playing episode is in (6060
// with st1 "0" and st2 the playing id while extended information is off, 6062 with v1 0 and v2
// the playing id while it is on).
bool PlayingDataGathered(int ev, int v1, int v2, const QString& st1, const QString& st2);
// "hentai" (ignoring case) among the playing anime's live genres or in the entry's tags.
bool PlayingIsHentai(int animeId);

class TPlgMSNVideo {
public:
    TPlgMSNVideo();
    ~TPlgMSNVideo();
    TPlgMSNVideo(const TPlgMSNVideo&) = delete;
    TPlgMSNVideo& operator=(const TPlgMSNVideo&) = delete;

    QString MsnLastString; // title and episode shown; empty while nothing is

    void PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                     const QString& st3);
    void PluginSignal(int ev, Plugins plug);
    // Shows a title and episode (once per change), or clears the line (Stop).
    void SetMSNInfo2(const QString& anime, int ep, int eptotal, int score, int AnID, bool Stop);
};
