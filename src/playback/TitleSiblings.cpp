#include "playback/TitleSiblings.h"

#include <algorithm>
#include <map>
#include <optional>

#include "listservice/TAnimeObject.h"
#include "playback/ReleaseParser.h"
#include "playback/TitleFacts.h"
#include "playback/TitleKeyIndex.h"
#include "playback/TitleWords.h"

using namespace TitleWords;

namespace {
// Where the words of `title` stand together in `media`: their first index, -1 when they do not.
qsizetype indexOfWords(const MarkedWords& media, const MarkedWords& title) {
    const qsizetype n = title.words.size();
    if (n == 0) return -1;
    for (qsizetype i = 0; i + n <= media.words.size(); ++i) {
        qsizetype k = 0;
        while (k < n && media.words[i + k] == title.words[k])
            ++k;
        if (k == n) return i;
    }
    return -1;
}

// The marks of `media` on the words of `title` where the two hold the same letters but split
// them into words apart ("konna ni" for "konnani"): the first run of the media's words that
// spells the title's words gives each title word the mark the media puts where that word ends
// (none where no media word ends there). Empty when no run spells them.
QStringList marksByLetters(const MarkedWords& media, const MarkedWords& title) {
    const QString letters = title.words.join(QString());
    if (letters.isEmpty()) return {};
    for (qsizetype at = 0; at < media.words.size(); ++at) {
        QString run;
        std::map<qsizetype, QString> endMarks; // where a media word ends in the run -> its mark
        for (qsizetype k = at; k < media.words.size() && run.size() < letters.size(); ++k) {
            run += media.words[k];
            endMarks[run.size()] = media.marks.value(k);
        }
        if (run != letters) continue;
        QStringList marks;
        qsizetype end = 0;
        for (const QString& w : title.words) {
            end += w.size();
            const auto found = endMarks.find(end);
            marks << (found != endMarks.end() ? found->second : QString());
        }
        return marks;
    }
    return {};
}

} // namespace

bool TitleMatcher::HasSubtitledSibling(QStringView key) const {
    if (!entries_) return false;
    const auto goesOnWithWords = [key](QStringView other) {
        if (other.size() <= key.size() + 1 || other[key.size()] != u' ' || !startsWithText(other, key)) return false;
        for (QStringView w : other.mid(key.size() + 1).tokenize(u' ', Qt::SkipEmptyParts))
            if (!isMinorWord(w) && !isOrdinalWord(w)) return true;
        return false;
    };
    return std::any_of(entries_->begin(), entries_->end(), [&](const auto& p) {
        const TAnime& e = *p;
        return goesOnWithWords(e.process_name_CleanW) ||
               std::any_of(e.process_series_synonym_CleanW.begin(), e.process_series_synonym_CleanW.end(),
                           [&](const QString& syn) { return goesOnWithWords(syn); });
    });
}

namespace {
// The words of a media text's bracket groups but its first when the text starts with it (its
// release group's): a tag of a title that the text gives apart ("[Sub] [Yoru] Kage Neko - 03").
QStringList wordsOfLaterGroups(const QString& media) {
    QStringList words;
    const QString t = media.trimmed();
    bool first = true;
    for (qsizetype open = 0; open < t.size(); ++open) {
        const QChar o = t[open];
        if (o != u'[' && o != QChar(0x3010)) continue;
        const qsizetype close = t.indexOf(o == u'[' ? QChar(u']') : QChar(0x3011), open + 1);
        if (close < 0) break;
        if (!(first && open == 0)) words += MarkedWordsOf(t.mid(open + 1, close - open - 1)).words;
        first = false;
        open = close;
    }
    return words;
}

} // namespace

int TitleMatcher::TellApartByWords(int id, const QString& media, const QString& name, int episode) const {
    const TAnime* const found = entryOf(id);
    if (!found) return id;
    const QStringList nameWords = MarkedWordsOf(name).words;
    if (nameWords.isEmpty()) return id;
    // (a release group that spells a sibling's tag is taken for the tag)
    const QStringList textWords = MarkedWordsOf(media).words;
    // The words of a title that the name leaves out, when the title holds every word of the name.
    const auto leftOut = [&](const QStringList& words, QStringList& extra) {
        extra.clear();
        for (const QString& w : nameWords)
            if (!words.contains(w)) return false;
        for (const QString& w : words)
            if (!nameWords.contains(w)) extra << w;
        return true;
    };
    // Words that name a sibling: letters only, no release tag or kind ("Hakuchuu", not "2" or
    // "BD"), each among `in`.
    const auto named = [&](const QStringList& extra, const QStringList& in) {
        return !extra.isEmpty() && std::all_of(extra.begin(), extra.end(), [&](const QString& w) {
            return std::all_of(w.begin(), w.end(), [](QChar c) { return c.isLetter(); }) && !IsReleaseTagWord(w) &&
                   KindOf(w) == 0 && in.contains(w);
        });
    };
    bool shortened = false, whole = false;
    QStringList extra;
    for (const MarkedWords& t : found->titleFacts().marked()) {
        if (!leftOut(t.words, extra)) continue;
        if (named(extra, textWords)) return id; // the text names the entry's title with its tag
        (extra.isEmpty() ? whole : shortened) = true;
    }
    // Where the name is the entry's whole title, only a tag the text gives in a group of its own
    // picks the sibling that carries it ("[Sub] [Yoru] Kage Neko - 03" beside "Kage Neko").
    if (!shortened && !whole) return id;
    // (only words of letters may name a sibling; with none the list is not walked)
    QStringList tagWords = whole ? wordsOfLaterGroups(media) : textWords;
    tagWords.removeIf([&](const QString& w) {
        return nameWords.contains(w) || !std::all_of(w.begin(), w.end(), [](QChar c) { return c.isLetter(); }) ||
               IsReleaseTagWord(w) || KindOf(w) != 0;
    });
    if (tagWords.isEmpty()) return id;
    // (a title lacking a mark of the name's words lacks that word: most are passed over so)
    quint64 nameMarks = 0;
    for (const QString& w : nameWords)
        nameMarks |= wordMark(w);
    const TAnime* other = nullptr;
    for (const auto& p : *entries_) {
        const TAnime& e = *p;
        if (&e == found) continue;
        for (const MarkedWords& t : e.titleFacts().marked())
            if ((t.wordMarks & nameMarks) == nameMarks && leftOut(t.words, extra) && named(extra, tagWords) &&
                mayTakeInstead(e) && !(e.series_episodes > 0 && episode > e.series_episodes)) {
                if (other && other != &e) return id; // two siblings: the text names neither
                other = &e;
            }
    }
    return other ? other->series_animedb_id : id;
}

namespace {
// The entry's title (or synonym) of the most words that the media text holds, and the marks the
// text puts on them; false when the text holds none of its titles.
bool marksOnTitle(const MarkedWords& inMedia, const QList<MarkedWords>& entryTitles, MarkedWords& title,
                  QStringList& marks) {
    qsizetype at = -1;
    for (const MarkedWords& words : entryTitles) {
        if (words.words.size() <= title.words.size()) continue;
        if (const qsizetype i = indexOfWords(inMedia, words); i >= 0) {
            title = words;
            at = i;
        }
    }
    if (at >= 0) {
        marks = inMedia.marks.mid(at, title.words.size());
        return true;
    }
    // the media splits or joins the title's words ("Konna ni" for "Konnani"): its marks are
    // placed by letters, on the longest title it spells
    for (const MarkedWords& words : entryTitles) {
        if (words.words.size() <= title.words.size()) continue;
        if (QStringList byLetters = marksByLetters(inMedia, words); !byLetters.isEmpty()) {
            title = words;
            marks = std::move(byLetters);
        }
    }
    return !marks.isEmpty();
}
} // namespace

bool TitleMatcher::MarkedAsTitled(const TAnime& e, const QString& media) {
    // ("×" is the word "x" here, as the match keys read it: the two spell one title)
    const auto asX = [](QString t) { return t.replace(QChar(0xD7), QLatin1String(" x ")); };
    const QList<MarkedWords>* titles = &e.titleFacts().marked();
    QList<MarkedWords> spelled;
    if (e.show_title.contains(QChar(0xD7)) ||
        std::any_of(e.series_synonym.begin(), e.series_synonym.end(), [](const QString& t) { return t.contains(QChar(0xD7)); })) {
        spelled << MarkedWordsOf(asX(e.show_title));
        for (const QString& t : e.series_synonym)
            spelled << MarkedWordsOf(asX(t));
        titles = &spelled;
    }
    MarkedWords title;
    QStringList marks;
    return marksOnTitle(MarkedWordsOf(asX(media)), *titles, title, marks) && marks == title.marks;
}

const TAnime* TitleMatcher::PlainestMarked(const std::vector<const TAnime*>& entries, const QString& media) {
    const MarkedWords inMedia = MarkedWordsOf(media);
    // each mark with its repeats as one ("??" as "?")
    const auto collapsed = [](const QStringList& marks) {
        QStringList out;
        for (const QString& m : marks) {
            QString c;
            for (const QChar ch : m)
                if (c.isEmpty() || c.back() != ch) c += ch;
            out << c;
        }
        return out;
    };
    const TAnime* plainest = nullptr;
    qsizetype fewest = 0;
    bool two = false;
    std::optional<QStringList> family;
    for (const TAnime* e : entries) {
        MarkedWords title;
        QStringList marks;
        if (!marksOnTitle(inMedia, e->titleFacts().marked(), title, marks)) return nullptr;
        if (std::any_of(marks.begin(), marks.end(), [](const QString& m) { return !m.isEmpty(); })) return nullptr;
        if (family && collapsed(title.marks) != *family) return nullptr;
        family = collapsed(title.marks);
        const qsizetype count = title.marks.join(QString()).size();
        if (plainest && count == fewest) two = true;
        if (!plainest || count < fewest) {
            plainest = e;
            fewest = count;
            two = false;
        }
    }
    return two ? nullptr : plainest;
}

int TitleMatcher::TellApartByMarks(int id, const QString& media, int episode) const {
    const TAnime* const found = entryOf(id);
    if (!found) return id;
    const TAnime& entry = *found;
    MarkedWords title;
    QStringList marks;
    if (!marksOnTitle(MarkedWordsOf(media), entry.titleFacts().marked(), title, marks)) return id;
    if (marks == title.marks) return id;
    // "!" is compared by count, where the text has more than the title's word: "Days!!!" is
    // neither "Days!" nor "Days!!", but "K-On! S2" may be "K-On!!" spelled by its season. A name
    // may add one to a word without any ("Run, Kamome High Track Club!"); two or more mark another
    // title, as a sequel's "!!" does ("Honey Lemon Dash!!" is not "Honey Lemon Dash").
    const auto bangs = [](const QString& m) { return m.count(u'!'); };
    const auto rest = [](QString m) { return m.remove(u'!'); };
    const auto louder = [&](const QStringList& titleMarks) {
        for (qsizetype k = 0; k < marks.size(); ++k) {
            const qsizetype title = bangs(titleMarks.value(k)), text = bangs(marks[k]);
            if (text > title && (title > 0 || text >= 2)) return true;
        }
        return false;
    };
    // A mark the text leaves out may have been lost (file names drop some); a mark it carries
    // must be the title's.
    const auto agrees = [&](const QStringList& titleMarks) {
        if (louder(titleMarks)) return false;
        for (qsizetype k = 0; k < marks.size(); ++k)
            if (!rest(marks[k]).isEmpty() && rest(marks[k]) != rest(titleMarks.value(k))) return false;
        return true;
    };
    const auto same = [&](const QStringList& titleMarks) {
        for (qsizetype k = 0; k < marks.size(); ++k)
            if (rest(marks[k]) != rest(titleMarks.value(k))) return false;
        return !louder(titleMarks);
    };
    // (a text with more "!" than the title may name a sibling that has them: "Rizumu!!" beside
    // "Rizumu")
    const auto louderThanTitle = [&] {
        for (qsizetype k = 0; k < marks.size(); ++k)
            if (bangs(marks[k]) > bangs(title.marks.value(k))) return true;
        return false;
    };
    if (same(title.marks) && !louderThanTitle()) return id;
    // Another entry whose title has the same words and, best, the same marks as the text.
    const TAnime* other = nullptr;
    bool exact = false;
    for (const auto& p : *entries_) {
        const TAnime& e = *p;
        if (&e == &entry || !mayTakeInstead(e)) continue;
        for (const MarkedWords& o : e.titleFacts().marked()) {
            if (o.key != title.key || o.words != title.words) continue;
            if (o.marks == marks && !exact) {
                other = &e;
                exact = true;
            } else if (!other && agrees(o.marks)) {
                other = &e;
            }
        }
    }
    if (!exact && agrees(title.marks)) return id;
    if (!other) return -1;
    if (episode > other->series_episodes && !other->data_UnknownEps) return -1;
    return other->series_animedb_id;
}

int TitleMatcher::SameTitleOfAnotherYear(int id, int episode) const {
    const TAnime* const found = entryOf(id);
    if (!found) return -1;
    const auto yearless = [](const QString& key) {
        const QString without = withoutYears(key);
        return without.isEmpty() ? key : without;
    };
    const QString title = yearless(found->process_name_CleanW);
    const QStringView firstWord = QStringView(title).left(title.indexOf(u' ') < 0 ? title.size() : title.indexOf(u' '));
    if (firstWord.isEmpty()) return -1;
    int picked = -1;
    for (const auto& p : *entries_) {
        const TAnime& e = *p;
        // (a title with the same words but a year starts with its first word, or with the year)
        const QString& key = e.process_name_CleanW;
        if (!startsWithText(key, firstWord) && !(!key.isEmpty() && (key[0] == u'1' || key[0] == u'2'))) continue;
        if (key == found->process_name_CleanW || yearless(key) != title) continue;
        if (&e == found || !mayTakeInstead(e)) continue;
        if (episode > e.series_episodes && !e.data_UnknownEps) continue;
        if (picked > 0) return -1; // two such series: the name tells neither
        picked = e.series_animedb_id;
    }
    return picked;
}

int TitleMatcher::TaggedTitle(int id, const QString& media, const QString& name, int episode) const {
    if (!entries_ || name.isEmpty() || keyIndex().taggedTitles().empty()) return id;
    const QString text = media.trimmed();
    if (!text.startsWith(u'[')) return id;
    const QStringList nameWords = MarkedWordsOf(name).words;
    if (nameWords.isEmpty()) return id;
    // The entry titled by the bracket from `open` to `close` and the name ("[Yoru] Kage Neko"),
    // where the text goes on with the name right after that bracket: its id (-1 when it cannot hold
    // the episode), 0 when the list titles none or two so.
    const auto taggedBy = [&](qsizetype open, qsizetype close) {
        // Such a title's key is the bracket's and the name's: most entries are passed over by it.
        const QString key = CleanTitleChars(text.mid(open, close + 1 - open) + u' ' + name).toLower();
        std::vector<const TAnime*> keyed;
        for (const qsizetype at : keyIndex().taggedTitles()) {
            const TAnime* e = (*entries_)[size_t(at)].get();
            if (e->process_name_CleanW == key || e->process_series_synonym_CleanW.contains(key)) keyed.push_back(e);
        }
        if (keyed.empty()) return 0;
        const QStringList tag = MarkedWordsOf(text.mid(open + 1, close - open - 1)).words;
        const QStringList after = MarkedWordsOf(text.mid(close + 1)).words;
        if (tag.isEmpty() || after.mid(0, nameWords.size()) != nameWords) return 0;
        const auto tagged = [&](const QString& title) {
            if (title.isEmpty() || title.front() != u'[') return false;
            const qsizetype end = title.indexOf(u']');
            return end > 1 && MarkedWordsOf(title.mid(1, end - 1)).words == tag &&
                   MarkedWordsOf(title.mid(end + 1)).words == nameWords;
        };
        const TAnime* picked = nullptr;
        for (const TAnime* e : keyed) {
            if (!(tagged(e->show_title) || std::any_of(e->series_synonym.begin(), e->series_synonym.end(), tagged)) ||
                !mayTakeInstead(*e))
                continue;
            if (picked && picked != e) return 0; // two such entries: the round's answer stands
            picked = e;
        }
        if (!picked) return 0;
        // The name is that entry's, even where the entry cannot hold the episode.
        if (episode > picked->series_episodes && picked->series_episodes > 0 && !picked->data_UnknownEps) return -1;
        return picked->series_animedb_id;
    };
    // The text's first bracket, then the one right after it ("[Grp] [Gaiden] Kage Neko - 04": the
    // first is the release group's).
    const qsizetype close = text.indexOf(u']');
    if (close < 2) return id;
    if (const int tagged = taggedBy(0, close); tagged != 0) return tagged;
    qsizetype open = close + 1;
    while (open < text.size() && text[open] == u' ')
        ++open;
    if (open >= text.size() || text[open] != u'[') return id;
    const qsizetype secondClose = text.indexOf(u']', open);
    if (secondClose < open + 2) return id;
    const int tagged = taggedBy(open, secondClose);
    return tagged != 0 ? tagged : id;
}
