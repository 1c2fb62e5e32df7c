#include "playback/SeasonSpellings.h"

#include <algorithm>

#include "playback/ReleaseParser.h"
#include "playback/TitleWords.h"

using namespace TitleWords;

bool NextSeasonVariant(QString& s) {
    static const QString k2nd = QStringLiteral(" 2nd"), kS2 = QStringLiteral(" s2"),
                         k2ndSeason = QStringLiteral(" 2nd season"), kSeason2 = QStringLiteral(" season 2"),
                         kSecondSeason = QStringLiteral(" second season");
    if (s.size() > 3 && s.endsWith(k2nd)) {
        s.replace(k2nd, kS2);
    } else if (s.contains(kS2, Qt::CaseInsensitive)) {
        s.replace(kS2, k2ndSeason);
    } else if (s.contains(k2ndSeason)) {
        s.replace(k2ndSeason, kSeason2);
    } else if (s.contains(kSeason2)) {
        s.replace(kSeason2, kSecondSeason);
    } else {
        return false;
    }
    return true;
}

int NamedSeason(QStringView lower) {
    QList<QStringView> words;
    for (QStringView w : lower.tokenize(u' ', Qt::SkipEmptyParts))
        words.push_back(w);
    const auto number = [](QStringView w) {
        if (w.isEmpty() || w.size() > 3) return 0;
        for (QChar c : w)
            if (c < u'0' || c > u'9') return 0;
        return w.toInt();
    };
    // "2nd", "3rd", "4th", "21st": the number, else 0.
    const auto ordinal = [&](QStringView w) { return ordinalOf(w, number); };
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QStringView w = words[i];
        const bool seasonFollows = i + 1 < words.size() && words[i + 1] == u"season";
        if (w.size() >= 2 && w.front() == u's' && number(w.mid(1)) > 0) return number(w.mid(1));
        if (w == u"season" && i + 1 < words.size() && number(words[i + 1]) > 0) return number(words[i + 1]);
        if (ordinal(w) > 0 && (seasonFollows || i + 1 == words.size()) && i > 0) return ordinal(w);
        if (seasonFollows)
            for (int k = 0; k < 9; ++k)
                if (w == OrdinalWords[k]) return k + 2;
        if (i > 0 && (w == u"ii" || w == u"iii" || w == u"iv")) return w == u"ii" ? 2 : w == u"iii" ? 3 : 4;
        if (const int cjk = CjkSeasonNumber(w); cjk > 1) return cjk;
    }
    return 0;
}

namespace TitleWords {
SeasonSpelling seasonSpellingOf(const QList<QStringView>& words) {
    const auto number = [](QStringView w) {
        if (w.isEmpty() || w.size() > 2 || !allDigits(w)) return 0;
        return w.toInt();
    };
    const auto ordinal = [&](QStringView w) { return ordinalOf(w, number); };
    const qsizetype n = words.size();
    for (qsizetype i = 1; i < n; ++i) {
        const QStringView w = words[i];
        const bool seasonFollows = i + 1 < n && words[i + 1] == u"season";
        if (w.size() >= 2 && w.size() <= 3 && w.front() == u's' && number(w.mid(1)) > 1)
            return {number(w.mid(1)), i, i + 1};
        if (w == u"season" && i + 1 < n && number(words[i + 1]) > 1) return {number(words[i + 1]), i, i + 2};
        if (ordinal(w) > 1 && seasonFollows) return {ordinal(w), i, i + 2};
        if (seasonFollows)
            for (int k = 0; k < 9; ++k)
                if (w == OrdinalWords[k]) return {k + 2, i, i + 2};
        if (i + 1 == n) {
            if (ordinal(w) > 1) return {ordinal(w), i, i + 1};
            for (int k = 0; k < 8; ++k)
                if (w == Romans[k] && words[i - 1] != u"part" && words[i - 1] != u"cour")
                    return {k + 2, i, i + 1};
            if (i >= 2 && number(w) > 1 && number(w) <= 20 && w.front() != u'0' && words[i - 1] != u"part" &&
                words[i - 1] != u"cour")
                return {number(w), i, i + 1};
        }
    }
    return {};
}

namespace {
// True when a word of `name` may be "season" or an "s" with one or two digits (a word that names
// a season wherever it stands).
bool mayHoldSeasonWord(QStringView name) {
    for (qsizetype i = name.indexOf(u's'); i >= 0; i = name.indexOf(u's', i + 1)) {
        if (i > 0 && name[i - 1] != u' ') continue;
        qsizetype end = i + 1;
        while (end < name.size() && name[end] != u' ')
            ++end;
        const QStringView w = name.mid(i, end - i);
        if (w == u"season" || (w.size() >= 2 && w.size() <= 3 && allDigits(w.mid(1)))) return true;
    }
    return false;
}
} // namespace

SeasonSpelling seasonSpellingOfText(QStringView name, QList<QStringView>& words) {
    words.clear();
    // Without a word "season" or "s2", only the last word may spell a season, read beside the word
    // before it and by whether two words come before it: the last three words give the answer
    // every word would, and a long name is split whole only where they name a season.
    if (!mayHoldSeasonWord(name)) {
        qsizetype end = name.size();
        while (words.size() < 3) {
            while (end > 0 && name[end - 1] == u' ')
                --end;
            if (end == 0) break;
            qsizetype start = end;
            while (start > 0 && name[start - 1] != u' ')
                --start;
            words.prepend(name.mid(start, end - start));
            end = start;
        }
        if (seasonSpellingOf(words).season < 2) return {};
        words.clear();
    }
    for (QStringView w : name.tokenize(u' ', Qt::SkipEmptyParts))
        words.push_back(w);
    return seasonSpellingOf(words);
}

// Other spellings of the season a lower-case name names ("show s3" is also "show season 3", "show
// 3rd season", "show third season", "show 3rd", "show iii", "show 3"), each once, none when it
// names no later season.
void addSeasonSpellings(const QString& name, std::vector<QString>& out) {
    QList<QStringView> words;
    const SeasonSpelling s = seasonSpellingOfText(name, words);
    if (s.season < 2) return;
    const auto join = [&](qsizetype from, qsizetype to) {
        QString r;
        for (qsizetype i = from; i < to; ++i) {
            if (!r.isEmpty()) r += u' ';
            r += words[i];
        }
        return r;
    };
    const QString before = join(0, s.from), after = join(s.to, words.size());
    const int n = s.season;
    const QString num = QString::number(n);
    const QString ord = num + QLatin1String(n % 10 == 1 && n != 11   ? "st"
                                            : n % 10 == 2 && n != 12 ? "nd"
                                            : n % 10 == 3 && n != 13 ? "rd"
                                                                     : "th");
    QStringList forms{QLatin1Char('s') + num, QStringLiteral("season ") + num, ord + QStringLiteral(" season"), ord, num};
    if (n <= 10) forms << OrdinalWords[n - 2].toString() + QStringLiteral(" season");
    if (n <= 9) forms << Romans[n - 2].toString();
    for (const QString& f : forms) {
        QString v = before + u' ' + f;
        if (!after.isEmpty()) v += u' ' + after;
        if (v != name && std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
    }
}

} // namespace
