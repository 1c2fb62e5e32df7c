#include "playback/ReleaseScripts.h"

#include <QVarLengthArray>

#include "core/MyStrStuff.h"
#include "core/libunit.h"
#include "core/Settings.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

using namespace ReleaseRules;

namespace ReleaseRules {

// The number of a CJK count word ("第2期", "2期", "第二季", "第6話", "06話", "第6集"): its digits or numeral
// ("二", "十二"), and whether it counts seasons or episodes; 0 for any other word.
int cjkCountOf(QStringView w, bool& season) {
    if (w.size() < 2)
        return 0;
    const char16_t last = w.back().unicode();
    season = last == 0x671F || last == 0x5B63; // 期, 季
    const bool episode = last == 0x8A71 || last == 0x8BDD || last == 0x96C6 || last == 0x56DE; // 話, 话, 集, 回
    if (!season && !episode)
        return 0;
    QStringView number = w.chopped(1);
    if (number.startsWith(QChar(0x7B2C))) // 第
        number = number.mid(1);
    else if (last == 0x5B63)
        return 0; // "季" needs its "第" ("四季" is a word); "2期" is a season as "第2期" is
    if (number.isEmpty() || number.size() > 4)
        return 0;
    if (std::all_of(number.begin(), number.end(), isDigit))
        return valueOf(number);
    // Chinese numerals to ninety-nine: "二", "十", "十二", "二十", "二十一"
    static const QString digits = QStringLiteral("一二三四五六七八九");
    int value = 0, unit = 0;
    for (const QChar c : number) {
        if (c == QChar(0x5341)) { // 十
            value += (unit == 0 ? 1 : unit) * 10;
            unit = 0;
        } else if (const qsizetype d = digits.indexOf(c); d >= 0 && unit == 0) {
            unit = int(d) + 1;
        } else {
            return 0;
        }
    }
    return value + unit;
}

bool hasWideLetter(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x2E80 && c.isLetter(); });
}

thread_local TitleChoice titleChoice = TitleChoice::First;
thread_local bool secondTitleSeen = false;
thread_local QString lastParsedName;
thread_local bool lastParseFirst = false;

// A name giving its title twice, in a CJK script and in Latin letters, side by side or split by a
// "/" ("咒术回战 Jujutsu Kaisen - 41", "中文名 第二季 / Show Season 2 - 07", "中文/Aoi Kumo 05", "Show -
// 葬送 - 27", "86 不存在的戰區 - 09"): one of the two is kept, the Latin one (`wide` false) or the
// other. The Latin one must hold a word of its own before the episode (not "Season 3" of "進撃の巨人
// Season 3", nor "Episode" or "Watch" of "Watch カフェ Episode 5"), or be a number that starts the
// name. Names in one script, or whose scripts alternate more than once, stay whole. A CJK season
// mark ("第2期", "2期", "第二季") belongs to the title whichever half holds it: the Latin title
// keeps it as " s<N>" after its last word, unless it names its season itself.
void keepOneScript(QString& s, bool wide) {
    if (std::none_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() >= 0x2E80; }))
        return; // one script only
    // (a word is kept in 32-bit places, so that a long name's words take little memory: a text of
    // two thousand million characters or more keeps both its scripts)
    if (s.size() >= std::numeric_limits<qint32>::max())
        return;
    enum Script : quint8 { Neutral, Latin, Wide, Count };
    struct Word {
        qint32 begin, end;
        qint32 season; // the season a CJK count names, 0 for any other word
        Script script;
    };
    const auto wideLetter = [](QChar c) { return c.unicode() >= 0x2E80 && c.isLetter(); };
    const auto latinChar = [](QChar c) { return isAsciiLetter(c) || isDigit(c); };
    const QStringView v(s); // (read through a view: no check for a shared copy at each character)
    // A "/" between a CJK letter and a Latin one (blanks aside) parts the two titles: it is a word
    // of its own. (Each side's blanks are read from at most two slashes: linear.)
    const auto partingSlash = [&](qsizetype at) {
        qsizetype before = at - 1, after = at + 1;
        while (before >= 0 && v[before] == Blank)
            --before;
        while (after < s.size() && v[after] == Blank)
            ++after;
        if (before < 0 || after >= s.size())
            return false;
        return (wideLetter(v[before]) && latinChar(v[after])) || (latinChar(v[before]) && wideLetter(v[after]));
    };
    QVarLengthArray<Word, 24> words;
    if (s.size() > 256) // a long text: one allocation for all its words (a "/" may part two of them)
        words.reserve(1 + std::count(s.cbegin(), s.cend(), Blank) + 2 * std::count(s.cbegin(), s.cend(), u'/'));
    bool anyWide = false, anyLatin = false, anySeason = false;
    for (qsizetype i = 0; i < s.size();) {
        while (i < s.size() && v[i] == Blank)
            ++i;
        if (i < s.size() && v[i] == u'/' && partingSlash(i)) {
            words.append({qint32(i), qint32(i + 1), 0, Neutral});
            ++i;
            continue;
        }
        const qsizetype begin = i;
        Script script = Neutral;
        for (; i < s.size() && v[i] != Blank; ++i) {
            if (v[i] == u'/' && i > begin && partingSlash(i))
                break;
            if (wideLetter(v[i]))
                script = Wide;
            else if (script == Neutral && isAsciiLetter(v[i]))
                script = Latin;
        }
        bool season = false;
        int count = 0;
        if (script == Wide && (count = cjkCountOf(QStringView(s).mid(begin, i - begin), season)) > 0)
            script = Count; // "第2期", "第6話": no title's words, but they go with the title beside them
        if (i > begin)
            words.append({qint32(begin), qint32(i), season ? count : 0, script});
        anyWide = anyWide || script == Wide;
        anyLatin = anyLatin || script == Latin;
        anySeason = anySeason || (season && count > 0);
    }
    if (!anyWide && !(anySeason && anyLatin))
        return;
    const auto text = [&](qsizetype k) { return QStringView(s).mid(words[k].begin, words[k].end - words[k].begin); };
    // A word lower-cased on the stack (read without allocating: a long name has many words);
    // empty when it is longer than 23 characters or not ASCII.
    struct Lower {
        char text[24];
        size_t size = 0;
        std::string_view view() const { return {text, size}; }
    };
    const auto lowerOf = [&](qsizetype k) {
        Lower l;
        const QStringView w = text(k);
        if (w.size() > 23 || std::any_of(w.begin(), w.end(), [](QChar c) { return c.unicode() >= 128; }))
            return l;
        for (const QChar c : w)
            l.text[l.size++] = static_cast<char>(c.unicode() >= 'A' && c.unicode() <= 'Z' ? c.unicode() + 32 : c.unicode());
        return l;
    };
    // A Latin word that only numbers or sorts the title: a season, a part, a kind, an ordinal or a
    // numeral ("Season", "SEASON2", "S2", "2nd", "II", "OVA"). It tells both titles' season.
    const auto marksTheTitle = [&](qsizetype k) {
        const Lower l = lowerOf(k);
        const std::string_view lower = l.view();
        size_t letters = 0;
        while (letters < lower.size() && lower[letters] >= 'a' && lower[letters] <= 'z')
            ++letters;
        const std::string_view rest = lower.substr(letters);
        const std::string_view head = lower.substr(0, letters);
        return (!rest.empty() && digitsOnly(rest) && oneOf(head, {"s", "season", "part", "cour", "ova", "sp"})) ||
               (leadingDigits(lower) > 0 && oneOf(lower.substr(leadingDigits(lower)), {"st", "nd", "rd", "th"})) ||
               oneOf(lower, {"season", "part", "cour", "final", "movie", "film", "special", "specials", "ova", "ovas",
                             "oav", "oad", "ona", "ii", "iii", "iv", "v", "vi", "second", "third", "fourth", "fifth"});
    };
    // Of those, the ones that name a season ("Season", "S2", "2nd", "II", "Second").
    const auto namesSeason = [&](qsizetype k) {
        const Lower l = lowerOf(k);
        const std::string_view lower = l.view();
        const size_t lead = leadingDigits(lower);
        return (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 's' && digitsOnly(lower.substr(1))) ||
               (lower.substr(0, 6) == "season" && (lower.size() == 6 || digitsOnly(lower.substr(6)) || lower == "seasons")) ||
               (lead > 0 && oneOf(lower.substr(lead), {"st", "nd", "rd", "th"})) ||
               oneOf(lower, {"ii", "iii", "iv", "vi", "second", "third", "fourth", "fifth"});
    };
    // A word that names or numbers the episode ("Episode", "Ep05", "Ep.05", "E05", "S01E05",
    // "Folge"): the title's words stand before it.
    const auto episodeWord = [&](qsizetype k) {
        if (words[k].script == Count)
            return words[k].season == 0;
        if (words[k].script != Latin)
            return false;
        const Lower l = lowerOf(k);
        const std::string_view lower = l.view();
        if (oneOf(lower, {"ep", "eps", "episode", "episodes", "episodio", "episodios", "folge", "capitulo"}))
            return true;
        for (const std::string_view prefix : {std::string_view("episode"), std::string_view("ep"), std::string_view("e")})
            if (lower.size() > prefix.size() && lower.substr(0, prefix.size()) == prefix) {
                std::string_view number = lower.substr(prefix.size());
                if (number.size() > 1 && number[0] == '.')
                    number.remove_prefix(1);
                if (digitsOnly(number))
                    return true;
            }
        const size_t e = lower.find('e');
        return lower.size() > 3 && lower[0] == 's' && e != std::string_view::npos && e > 1 &&
               digitsOnly(lower.substr(1, e - 1)) && digitsOnly(lower.substr(e + 1));
    };
    // Where the episode stands: its word, or else the last number of at most four digits (not one
    // that starts the name, "86 不存在的戰區").
    qsizetype episodeAt = words.size();
    for (qsizetype k = 0; k < words.size() && episodeAt == words.size(); ++k)
        if (episodeWord(k))
            episodeAt = k;
    for (qsizetype k = words.size() - 1; k > 0 && episodeAt == words.size(); --k)
        if (words[k].script == Neutral && text(k).size() <= 4 && std::all_of(text(k).begin(), text(k).end(), isDigit))
            episodeAt = k;
    // A Latin word of the title: before the episode, and none that numbers or sorts the title,
    // tags the release, or a streaming page's ("Watch", "Online").
    const auto latinTitleWord = [&](qsizetype k) {
        if (words[k].script != Latin || k >= episodeAt || marksTheTitle(k))
            return false;
        const QStringView w = text(k);
        qsizetype letters = 0;
        for (const QChar c : w)
            letters += isAsciiLetter(c) ? 1 : 0;
        if (letters < 3)
            return false;
        const Lower l = lowerOf(k);
        const std::string_view lower = l.view();
        return lower.empty() ||
               !(isTrailingWord(lower) || isResolution(lower) || isVideoCodec(lower) || isAudioCodec(lower) ||
                 oneOf(lower, {"the", "vol", "volume", "sub", "subs", "dub", "end", "and", "cut", "edition", "watch",
                               "online", "stream", "streaming", "free", "full", "english"}));
    };
    // The season a CJK mark names, and where the Latin title ends.
    int season = 0;
    for (qsizetype k = 0; k < words.size() && season == 0; ++k)
        season = words[k].season;
    qsizetype lastTitleWord = -1;
    bool latinSeason = false;
    for (qsizetype k = 0; k < episodeAt && season > 0; ++k) {
        if (words[k].script == Latin && namesSeason(k))
            latinSeason = true;
        if (latinTitleWord(k) || (words[k].script == Latin && lastTitleWord >= 0))
            lastTitleWord = k;
    }
    // Builds the name without the words that `goes` names; the Latin title takes the CJK season.
    const auto rebuild = [&](auto goes, bool seasonToLatin) {
        const bool addSeason = seasonToLatin && season > 1 && !latinSeason && lastTitleWord >= 0;
        QString out;
        out.reserve(s.size());
        qsizetype at = 0;
        for (qsizetype k = 0; k < words.size(); ++k) {
            if (goes(k) || (seasonToLatin && words[k].season > 0)) {
                out += QStringView(s).mid(at, words[k].begin - at);
                at = words[k].end;
            } else if (addSeason && k == lastTitleWord) {
                out += QStringView(s).mid(at, words[k].end - at);
                at = words[k].end;
                out += QLatin1String(" s") + QString::number(season);
            }
        }
        out += QStringView(s).mid(at);
        s = std::move(out);
    };
    // A Latin name with a CJK season mark ("Hoshi Umi 2期 - 05"): the mark in the Latin form.
    if (!anyWide) {
        if (lastTitleWord >= 0)
            rebuild([](qsizetype) { return false; }, true);
        return;
    }
    qsizetype first = -1, last = -1;
    for (qsizetype k = 0; k < words.size(); ++k)
        if (words[k].script == Wide) {
            if (first < 0)
                first = k;
            last = k;
        }
    for (qsizetype k = first; k <= last; ++k)
        if (words[k].script == Latin)
            return; // the scripts alternate
    while (first > 0 && words[first - 1].script == Count)
        --first;
    while (last + 1 < words.size() && words[last + 1].script == Count)
        ++last;
    bool ownWord = false;
    for (qsizetype k = 0; k < words.size() && !ownWord; ++k)
        ownWord = (k < first || k > last) && latinTitleWord(k);
    const bool leadingNumber = first == 1 && words[0].script == Neutral &&
                               std::all_of(text(0).begin(), text(0).end(), isDigit);
    if (!ownWord && !(leadingNumber && !anyLatin))
        return;
    secondTitleSeen = true;
    // The words that go: the CJK run (with the numbers inside it) for the Latin title, the Latin
    // words but those that number or sort the title for the other; and a "/" between the two.
    rebuild(
        [&](qsizetype k) {
            return text(k) == u"/" ||
                   (wide ? words[k].script == Latin && !marksTheTitle(k)
                         : k >= first && k <= last && (words[k].script != Neutral || (k > first && k < last)));
        },
        !wide);
}

} // namespace ReleaseRules

int CjkSeasonNumber(QStringView word) {
    bool season = false;
    const int n = cjkCountOf(word, season);
    return season ? n : 0;
}
