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

bool isCjkNumeralChar(QChar c) {
    const char16_t u = c.unicode();
    if ((u >= u'0' && u <= u'9') || (u >= 0xFF10 && u <= 0xFF19))
        return true;
    static constexpr std::u16string_view numerals = u"一二三四五六七八九十";
    return u >= 0x4E00 && numerals.find(u) != std::u16string_view::npos;
}

int cjkNumeralValue(QStringView number) {
    if (number.isEmpty() || number.size() > 4)
        return 0;
    // digits, ASCII or full-width
    const auto digit = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= u'0' && u <= u'9' ? int(u - u'0') : u >= 0xFF10 && u <= 0xFF19 ? int(u - 0xFF10) : -1;
    };
    if (std::all_of(number.begin(), number.end(), [&](QChar c) { return digit(c) >= 0; })) {
        int v = 0;
        for (const QChar c : number)
            v = v * 10 + digit(c);
        return v;
    }
    // Chinese numerals to ninety-nine: "二", "十", "十二", "二十", "二十一"
    static constexpr std::u16string_view digits = u"一二三四五六七八九";
    int value = 0, unit = 0;
    for (const QChar c : number) {
        if (c == QChar(0x5341)) { // 十
            if (value > 0)
                return 0;
            value += (unit == 0 ? 1 : unit) * 10;
            unit = 0;
        } else if (const size_t d = digits.find(c.unicode()); d != std::u16string_view::npos && unit == 0) {
            unit = int(d) + 1;
        } else {
            return 0;
        }
    }
    return value + unit;
}

int cjkCountOf(QStringView w, CjkCount& kind) {
    if (w.size() < 2)
        return 0;
    static constexpr std::u16string_view cour = u"\u30AF\u30FC\u30EB", season = u"\u30B7\u30FC\u30BA\u30F3"; // クール, シーズン
    const auto endsWith = [&](std::u16string_view end) {
        return w.size() > qsizetype(end.size()) && QStringView(w).right(qsizetype(end.size())) == QStringView(end);
    };
    QStringView number;
    bool needsCount = false; // (a "第" is needed before the number)
    const char16_t last = w.back().unicode();
    if (endsWith(cour)) {
        kind = CjkCount::Part;
        number = w.chopped(qsizetype(cour.size()));
    } else if (endsWith(season)) {
        kind = CjkCount::Season;
        number = w.chopped(qsizetype(season.size()));
        needsCount = true;
    } else if (w.startsWith(QStringView(season)) && w.size() > qsizetype(season.size())) { // "シーズン2"
        kind = CjkCount::Season;
        const int v = cjkNumeralValue(w.mid(qsizetype(season.size())));
        return v <= 99 ? v : 0;
    } else if (last == 0x671F || last == 0x5B63) { // 期, 季
        kind = CjkCount::Season;
        number = w.chopped(1);
        needsCount = last == 0x5B63; // ("四季" is a word; "2期" is a season as "第2期" is)
    } else if (last == 0x90E8) { // 部
        kind = CjkCount::Part;
        number = w.chopped(1);
        needsCount = true; // ("全部" is a word)
    } else if (last == 0x8A71 || last == 0x8BDD || last == 0x96C6 || last == 0x56DE) { // 話, 话, 集, 回
        kind = CjkCount::Episode;
        number = w.chopped(1);
    } else {
        return 0;
    }
    if (number.startsWith(QChar(0x7B2C))) // 第
        number = number.mid(1);
    else if (needsCount)
        return 0;
    const int v = cjkNumeralValue(number);
    // (a season or a part is counted to 99; an episode's number is read as written)
    return kind == CjkCount::Episode || v <= 99 ? v : 0;
}

bool hasWideLetter(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x2E80 && c.isLetter(); });
}

thread_local TitleChoice titleChoice = TitleChoice::First;
thread_local bool secondTitleSeen = false;

// A name giving its title twice, in a CJK script and in Latin letters, side by side or split by a
// "/" ("咒术回战 Jujutsu Kaisen - 41", "中文名 / Show - 07", "中文/Aoi Kumo 05", "Show - 葬送 - 27", "86
// 不存在的戰區 - 09"): one of the two is kept, the Latin one (`wide` false) or the other. The Latin
// one must hold a word of its own before the episode (not "Episode" or "Watch" of "Watch カフェ
// Episode 5"), or be a number that starts the name. Names in one script, or whose scripts
// alternate more than once, stay whole.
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
        Script script;
        bool episode; // a CJK count of episodes ("第6話")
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
    bool anyWide = false, anyLatin = false;
    for (qsizetype i = 0; i < s.size();) {
        while (i < s.size() && v[i] == Blank)
            ++i;
        if (i < s.size() && v[i] == u'/' && partingSlash(i)) {
            words.append({qint32(i), qint32(i + 1), Neutral, false});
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
        CjkCount kind{};
        if (script == Wide && cjkCountOf(QStringView(s).mid(begin, i - begin), kind) > 0)
            script = Count; // "第6話": no title's words, but they go with the title beside them
        if (i > begin)
            words.append({qint32(begin), qint32(i), script, script == Count && kind == CjkCount::Episode});
        anyWide = anyWide || script == Wide;
        anyLatin = anyLatin || script == Latin;
    }
    if (!anyWide)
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
    // numeral ("Season", "SEASON2", "S2", "2nd", "II", "OVA"). It goes with both titles.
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
    // A word that names or numbers the episode ("Episode", "Ep05", "Ep.05", "E05", "S01E05",
    // "Folge"): the title's words stand before it.
    const auto episodeWord = [&](qsizetype k) {
        if (words[k].script == Count)
            return words[k].episode;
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
    // Builds the name without the words that `goes` names.
    const auto rebuild = [&](auto goes) {
        QString out;
        out.reserve(s.size());
        qsizetype at = 0;
        for (qsizetype k = 0; k < words.size(); ++k)
            if (goes(k)) {
                out += QStringView(s).mid(at, words[k].begin - at);
                at = words[k].end;
            }
        out += QStringView(s).mid(at);
        s = std::move(out);
    };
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
        });
}

} // namespace ReleaseRules

int CjkSeasonNumber(QStringView word) {
    CjkCount kind{};
    const int n = cjkCountOf(word, kind);
    return kind == CjkCount::Season ? n : 0;
}

int CjkPartNumber(QStringView word) {
    CjkCount kind{};
    const int n = cjkCountOf(word, kind);
    return kind == CjkCount::Part ? n : 0;
}
