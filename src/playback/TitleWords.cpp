#include "playback/TitleWords.h"

#include "playback/ReleaseParser.h"
#include "playback/TitleTraits.h"

namespace TitleWords {
// A number word without its leading zeros ("08" is 8, "00" is 0).
QString numberText(QStringView digits) {
    qsizetype i = 0;
    while (i + 1 < digits.size() && digits[i] == u'0')
        ++i;
    return digits.mid(i).toString();
}

namespace {
// A character of a block without case: CJK symbols, kana, ideographs, Hangul syllables.
bool caseless(char16_t c) {
    return (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3);
}
} // namespace

QString lowerCased(const QString& text) {
    const char16_t* const s = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    qsizetype first = 0; // the first capital
    for (; first < n; ++first) {
        const char16_t c = s[first];
        if (c >= u'A' && c <= u'Z') break;
        if (c >= 128 && !caseless(c)) return text.toLower();
    }
    if (first == n) return text;
    QString out(n, Qt::Uninitialized);
    char16_t* const o = reinterpret_cast<char16_t*>(out.data());
    std::copy(s, s + first, o);
    for (qsizetype k = first; k < n; ++k) {
        const char16_t c = s[k];
        if (c >= 128 && !caseless(c)) return text.toLower();
        o[k] = c >= u'A' && c <= u'Z' ? char16_t(c | 0x20) : c;
    }
    return out;
}

// A title reduced to its letters and digits of every script and its blanks.
QString reducedTitle(const QString& s) {
    QString r = s;
    r.removeIf([](QChar c) { return c != u' ' && !isKeptChar(c); });
    return r;
}

// A reduced name without any letter (digits alone, "03") would equal every title that reduces to
// the same digits: it compares with nothing.
bool hasLetter(QStringView s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 128 ? (isAlphaNumeric(u) && !(u >= u'0' && u <= u'9')) : (c.isSurrogate() || c.isLetter());
    });
}

// An article or a particle ("the", "of", "no").
bool isParticle(QStringView w) {
    static constexpr QStringView particles[] = {u"the", u"a",  u"an", u"of", u"no", u"to", u"wa",
                                                u"ga",  u"wo", u"o",  u"na", u"ni", u"de", u"e",
                                                u"and", u"in", u"on", u"at", u"&"};
    return isOneOf(w, particles);
}

// A word of a title that tells nothing apart: articles and particles, numbers, seasons and kind
// marks (compared as the title's traits).
bool isMinorWord(QStringView w) {
    static constexpr QStringView minor[] = {u"season", u"part", u"cour", u"the movie"};
    if (std::any_of(w.begin(), w.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) return true;
    if (KindOf(w) != 0) return true;
    return isParticle(w) || isOneOf(w, minor) || w == u"zero" || isOneOf(w, Romans);
}

// A minor word, unless it is an article or particle that ends the text: such a word links or
// precedes others, and where nothing follows it, it is a word of the title ("Tokyo Ghoul √A",
// "Matsuri no Yoru ni" is not "Matsuri no Yoru").
bool isMinorWordAt(QStringView w, bool last) {
    return isMinorWord(w) && !(last && isParticle(w));
}

// A release tag's word among a text's words, unless "the" precedes it: then it is a title's
// ("Fruits Basket The Final").
bool isTagWordAt(const QList<QStringView>& words, qsizetype i) {
    return IsReleaseTagWord(words[i]) && !(i > 0 && words[i - 1] == u"the");
}

bool holdsWord(const QList<QStringView>& words, QStringView w) {
    return std::any_of(words.begin(), words.end(), [&](QStringView n) { return n == w; });
}

// True when every distinctive word of an entry's cleaned, lower-case key is among the name's
// words (`shortOnly`: every such word of fewer than four characters, the words the key-word
// comparison leaves out).
bool coversDistinctiveWords(const QList<QStringView>& nameWords, QStringView key, bool shortOnly) {
    QList<QStringView> words;
    for (QStringView w : key.tokenize(u' ', Qt::SkipEmptyParts))
        words.push_back(w);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QStringView w = words[i];
        // (a release tag in a title, "Show (TV)", tells its entry's kind, not another show)
        if ((!shortOnly || w.size() < 4) && !isMinorWordAt(w, i + 1 == words.size()) && !isTagWordAt(words, i) &&
            !holdsWord(nameWords, w))
            return false;
    }
    return true;
}

bool isOrdinalWord(QStringView w) {
    return isOneOf(w, OrdinalWords);
}

// A word a name may add to a title without naming another show: it tells an edition of the same
// show ("Extended Edition", "Remake", "Director's Cut").
bool isEditionWord(QStringView w) {
    // (a director's cut of a series is an entry of its own, its episodes cut anew)
    static constexpr QStringView editions[] = {u"edition", u"extended", u"remake", u"remaster", u"remastered",
                                               u"collection", u"complete"};
    return isOneOf(w, editions);
}

// True for a text holding letters of another script than the Latin one: Cyrillic, or the CJK
// scripts (kana, hangul, ideographs). A Greek letter or a symbol ("Ω", "√A") marks a title.
bool beyondLatin(QStringView w) {
    return std::any_of(w.begin(), w.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return c.isSurrogate() || (((u >= 0x0400 && u < 0x0530) || u >= 0x2E80) && c.isLetter());
    });
}

// The name without the years it holds ("Mori Kaze 2024 S2" -> "Mori Kaze S2"); empty when it
// holds none, or nothing else.
QString withoutYears(const QString& name) {
    QString out;
    bool dropped = false;
    for (QStringView w : QStringView(name).tokenize(u' ', Qt::SkipEmptyParts)) {
        if (w.size() == 4 && allDigits(w) && (w.startsWith(u"19") || w.startsWith(u"20"))) {
            dropped = true;
            continue;
        }
        if (!out.isEmpty()) out += u' ';
        out += w;
    }
    return dropped && !out.isEmpty() ? out : QString();
}

} // namespace
