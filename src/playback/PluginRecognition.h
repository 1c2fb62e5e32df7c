#pragma once
// Recognition: every five seconds the plug-in asks the player detection what plays, parses the
// text and matches the series name against the user's anime list, then tells the rest of the
// program by events (new media, no media, not recognised, match found, not in the list).
//
// The title matchers are shared: play-next, the file and folder tools and the torrent feeds call
// them through PlgRecognition->Matcher(). They live in TitleMatcher, which takes the entries and
// the status filters explicitly, so it can be used and tested on any list.
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

#include "core/PluginsEngine_definitions.h"
#include "playback/MalTagId.h"
#include "playback/RecognitionRound.h"
#include "playback/ReleaseParser.h"
#include "playback/SeasonPositions.h"
#include "playback/SeasonSpellings.h"
#include "playback/TitleFacts.h"
#include "playback/TitleMatcher.h"
#include "playback/TitleTraits.h"

class TPlgRecognition {
public:
    TPlgRecognition();
    ~TPlgRecognition();
    TPlgRecognition(const TPlgRecognition&) = delete;
    TPlgRecognition& operator=(const TPlgRecognition&) = delete;

    QString CurrentMedia; // the text of the last poll
    QString LastMedia;    // the text last acted on
    QTimer TimerMPCQuery; // the 5000 ms poll

    void PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                     const QString& st3);
    void PluginSignal(int ev, Plugins plug);

    // One poll; `force` reports a still-playing episode again.
    void CheckMedia(bool force);

    // The shared matchers over the anime list's live entries with the recognition settings (no
    // entries while the list is not loaded): PlgRecognition->Matcher().Match1(...). One matcher
    // may serve a whole batch of names while the list stays as it is.
    TitleMatcher Matcher() const;

    // Where a poll reads what plays; the player detection unless a test puts a source here.
    using MediaSource = std::function<QString()>;
    static MediaSource SetMediaSource(MediaSource source);

private:
    void forgetMedia();

    // The series name (lower-cased) and episode last reported as new media, so that a new
    // title text of the same episode (pause, full screen, a changed display title) is no news.
    QString lastParsedName_;
    int lastParsedEp_ = -1;
};

// Whether media reported as not in the list (EvMediaNotInList: st1 the parsed title, st3 the media
// text it came from) is worth telling: a balloon, a sound and the automatic search are for a name
// that reads as a release; a personal video (a camera's or phone's name, a screen recording, a
// bare date) raises nothing.
bool NotInListWorthTelling(const QString& st1, const QString& st3);

// The search window's searches: the service's API search for the query Q (H: hide the user's own
// entries) into the window's anime or manga result list; a failure shows a balloon.
void SearchAnimeOnMal(const QString& Q, bool H);
void SearchMangaOnMal(const QString& Q, bool H);
