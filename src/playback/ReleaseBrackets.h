#pragma once
// Bracket groups of a release name: years, groups of tags or labels, a qualifier of the title, a
// title made of groups, a version mark after the title's groups, and a title's number before a
// bracketed episode.
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "playback/ReleaseParser.h"
#include "playback/ReleaseTokens.h"
#include "playback/ReleaseScripts.h"

namespace ReleaseRules {

// The ASCII bracket a full-width or CJK bracket is read as: "（" as "(", "［" as "[", and "【", "「",
// "『", "〔", "〖" as "[" (their closers alike); any other character is itself.
inline QChar asciiBracketOf(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x300C) return c;
    switch (u) {
    case 0xFF08:
        return u'(';
    case 0xFF09:
        return u')';
    case 0xFF3B:
    case 0x3010:
    case 0x300C:
    case 0x300E:
    case 0x3014:
    case 0x3016:
        return u'[';
    case 0xFF3D:
    case 0x3011:
    case 0x300D:
    case 0x300F:
    case 0x3015:
    case 0x3017:
        return u']';
    default:
        return c;
    }
}
// Rewrites the full-width and CJK brackets of `s` as ASCII ones (asciiBracketOf); false, and no
// copy made, when it holds none.
inline bool asciiBrackets(QString& s) {
    if (std::none_of(s.cbegin(), s.cend(), [](QChar c) { return asciiBracketOf(c) != c; })) return false;
    for (QChar& c : s)
        c = asciiBracketOf(c);
    return true;
}

// "[2023]", "(2023)": a year in brackets is neither the episode nor the title: it leaves the name,
// and the first one is kept in `year`.
void takeBracketYears(QString& s, QString& year);

// The words of a bracket group read as a release's tags: how many words it has, how many of them
// are tags (resolutions, codecs, languages, sources, checksums; "AACx3", "Subx2": a tag with its
// count of tracks), and how many say surely that the group describes a release (a resolution, a
// video codec, a checksum).
struct TagWords {
    qsizetype words = 0, tags = 0, technical = 0;
};

// "Kaede (DSA) - 05": a short group of capitals right after the title's words and before the
// episode belongs to the title (a tag, a source or a year does not): its words go to `qualifier`.
// So do a few words right after a title word ("Show (The Final Season) - 05", "Show (Season 2)",
// an English title): the matchers read them as the title's, or leave them out. Square brackets
// give words only ("Koi to Kikai [Reboot] - 05"): a code of capitals in them is a release's tag.
void takeTitleQualifier(const QString& s, QString& qualifier, QChar opening = u'(', QChar closing = u')');

// A bracket group that labels a release rather than naming its show: a season label ("10月新番",
// "2024年1月"), a category ("国漫"), a credit ("encoded by …", "字幕组"), or text between symbols of
// that kind.
bool isLabelGroup(QStringView group);

// A bracket group the parser reads as the release's and not the show's: all of its words tags
// (sources, languages, codecs: "[BDRip]", "[Hardsub]"), or a label ("[字幕组]").
bool isReleaseTagGroup(QStringView group);

// A name made only of bracket groups, or of groups and an episode ("[Grp][Title][01]",
// "[Title] 03"): the title is the first group that is neither the release group nor tags nor a
// label nor a count of episodes ("[06集]", which is the episode); it and the episode become the
// name. Of a pair of titles in two scripts ("[漆黑之翼][Black Wing]") the first is the name, the
// second the alternative, unless the name names its season or part (`seasonNamed`): then the two
// stand side by side, and the Latin one is the name. A name whose outside holds a number and whose
// only group is one word in front keeps that number as its title ("[Grp-raws] 91 - 05", "[Grp] 0").
// Names with a title outside their groups are left as they are.
void titleFromBracketGroups(QString& s, bool seasonNamed);

// "[Kiri no Toride] S02E08 1080p", "[Grp] [Kiri no Toride] S02E08": a name of groups followed by a
// season's episode marker has its title in the last of them that is neither tags nor a label (of
// several, not the first: the release group's).
void titleGroupBeforeMarker(QString& s);

// "Film [BD 1080p] v2", "Film (2004) [BD] - GRP v2": a version mark standing after the title and
// its brackets, right after a group or after the release group's word that ends the name, is the
// release's version, never an episode: it goes, with that word.
void dropVersionAfterBrackets(QString& s);

// "[Grp] Kaze Tani 3 [05]", "Kaze Tani 3 (01-12) [Batch]": a title that ends in a number,
// followed by a number alone in brackets. The bracketed number is the episode (found when the
// groups are gone), and the title's number stays in the title. A number after " - " is left to
// be the episode.
void keepTitleNumberBeforeBracketEpisode(QString& s);

} // namespace ReleaseRules
