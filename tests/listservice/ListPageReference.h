/*
 * Reads one page of list entries the older way, with QJsonDocument and QJsonObject lookups, turns
 * entries and dictionaries into comparable text, and writes random pages by hand.
 * referenceReadPage walks the page's data array and fills one entry per id through fillReference,
 * merging into whatever the dictionary already held. describe renders each entry field by field
 * and sorts the lines, so two readers' dictionaries compare as plain string lists. PageGenerator
 * draws every choice from its single QRandomGenerator, so one seed and one order of page and
 * mutate calls reproduce the same texts.
 */
#pragma once
// The list page reader as it was before JsonTree (QJsonDocument and QJsonObject lookups), kept as
// the reference the page reader must agree with, and a generator of odd but plausible pages and
// of damaged copies of them.
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>
#include <cstring>

#include "listservice/MALApi.Helpers.h"
#include "listservice/MALApiV3.h"

namespace listpage {

// Fills the node's fields with ParseAnimeEntry, then reads the node's own my_list_status only when
// that member is an object; a missing or non-object status leaves the user fields untouched.
inline void fillReference(const QString& id, TAnimeEntry& e, const QJsonObject& node) {
    ParseAnimeEntry(id, e, node, false);
    const QJsonValue m = node.value(QStringLiteral("my_list_status"));
    if (m.isObject()) ParseAnimeListStatus(e, m.toObject());
}

// The manga counterpart: ParseMangaEntry first, then ParseMangaListStatus only when my_list_status
// is an object.
inline void fillReference(const QString& id, TMangaEntry& e, const QJsonObject& node) {
    ParseMangaEntry(id, e, node, false);
    const QJsonValue m = node.value(QStringLiteral("my_list_status"));
    if (m.isObject()) ParseMangaListStatus(e, m.toObject());
}

// Returns false only for a body whose root is no object or whose data member is no array; any
// other page returns true even when every item is skipped. Ids of read items go into seen, their
// entries into dict, and next receives the paging link text.
template <typename Entry>
bool referenceReadPage(const QByteArray& body, QHash<QString, Entry>& dict, QSet<QString>& seen, QString& next) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QJsonObject root = doc.object();
    const QJsonValue data = root.value(QStringLiteral("data"));
    // The root is taken before the check, since QJsonDocument::object gives an empty object for a
    // non-object document and data then reads as undefined.
    if (!doc.isObject() || !data.isArray()) return false;
    const QJsonArray items = data.toArray();
    for (const QJsonValue& item : items) {
        // A non-object item reads as an empty object here, so its node is undefined and the item
        // is skipped by the next line.
        const QJsonValue nodeValue = item.toObject().value(QStringLiteral("node"));
        if (!nodeValue.isObject()) continue;
        const QJsonObject node = nodeValue.toObject();
        const QString id = MALJsonText(node, QLatin1String("id"));
        // Nodes whose id reads as empty text are dropped before touching seen or dict.
        if (id.isEmpty()) continue;
        seen.insert(id);
        // operator[] creates a default entry for a new id and returns the stored one for a
        // repeated id, so a second item with the same id parses over the first and fields it does
        // not carry keep the earlier values.
        Entry& e = dict[id];
        fillReference(id, e, node);
        const QJsonValue listStatus = item.toObject().value(QStringLiteral("list_status"));
        // Tags from the item's sibling list_status replace those read from my_list_status, but
        // only when that sibling is an object holding a tags array.
        if (listStatus.isObject() && listStatus.toObject().value(QStringLiteral("tags")).isArray())
            e.User.tags = ParseListTags(listStatus.toObject());
        e.MyList = true;
    }
    // A missing or non-object paging member reads as an empty object through toObject, so next is
    // still read without a separate check.
    next = MALJsonText(root.value(QStringLiteral("paging")).toObject(), QLatin1String("next"));
    return true;
}

// Every field of an entry as text: doubles by their bits (a -0 differs from 0), texts with a mark
// for a null text, dates and times with their kind.
class Describer {
public:
    // A null text becomes the unquoted mark, any other text is quoted, so a null and an empty text
    // describe differently.
    Describer& operator<<(const QString& s) {
        out += s.isNull() ? QStringLiteral("<null>") : QLatin1Char('"') + s + QLatin1Char('"');
        out += QLatin1Char('|');
        return *this;
    }
    // The raw 64 bits are printed in hex: 0.0 gives "0" while -0.0 gives "8000000000000000", and
    // two NaNs with different bits also differ.
    Describer& operator<<(double d) {
        quint64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        out += QString::number(bits, 16) + QLatin1Char('|');
        return *this;
    }
    Describer& operator<<(qint64 n) {
        out += QString::number(n) + QLatin1Char('|');
        return *this;
    }
    // The narrow integers and bool forward to the qint64 overload, so a field prints the same
    // whatever its integer width.
    Describer& operator<<(qint32 n) { return *this << qint64(n); }
    Describer& operator<<(quint32 n) { return *this << qint64(n); }
    Describer& operator<<(bool b) { return *this << qint64(b ? 1 : 0); }
    // An invalid date gets a trailing "!" after its ISO text, which keeps it apart from any valid
    // date.
    Describer& operator<<(const QDate& d) { return *this << d.toString(Qt::ISODate) + (d.isValid() ? "" : "!"); }
    Describer& operator<<(const QDateTime& t) {
        // The time spec is appended as a number, so the same instant held as UTC and as local time
        // describes differently.
        return *this << t.toString(Qt::ISODateWithMs) + QString::number(int(t.timeSpec()));
    }
    Describer& operator<<(const QStringList& l) {
        for (const QString& s : l) *this << s;
        // The element count ends the list, so an empty list and a list whose elements run on into
        // the next fields do not read alike.
        return *this << qint64(l.size());
    }
    Describer& operator<<(const RPicture& p) { return *this << p.medium << p.large; }
    QString out;
};

// Fields shared by both entry kinds; pictures, related titles and recommendations are compared by
// count only, not by content.
template <typename Entry>
void describeCommon(Describer& d, const Entry& e) {
    d << e.id << e.title << e.main_picture << e.alt_titles.Syns << e.alt_titles.en << e.alt_titles.jp
      << e.alt_titles.tmp_alt_synonyms << e.start_date << e.end_date << e.synopsis << e.mean << e.rank << e.popularity
      << e.num_list_users << e.num_scoring_users << e.nsfw << e.genres << e.created_at << e.updated_at << e.media_type
      << e.status << qint64(e.pictures.size()) << e.background << qint64(e.related_anime.size())
      << qint64(e.related_manga.size()) << qint64(e.recommendations.size()) << e.MyList;
}

// User fields both kinds of list status carry, in one fixed order.
template <typename User>
void describeUserCommon(Describer& d, const User& u) {
    d << u.status << u.score << u.start_date << u.finish_date << u.priority << u.tags << u.comments << u.updated_at;
}

// Common fields first, then anime-only fields, then the shared and the anime-only user fields; the
// order only has to match between the two readers' results.
inline QString describe(const TAnimeEntry& e) {
    Describer d;
    describeCommon(d, e);
    d << e.num_episodes << e.start_season_year << e.start_season << e.broadcast_day << e.broadcast_time << e.source
      << e.avg_ep_time << e.rating << e.studios << e.favorites_added_at << qint64(e.promo_videos.size());
    describeUserCommon(d, e.User);
    d << e.User.num_watched_episodes << e.User.is_rewatching << e.User.num_times_rewatched << e.User.rewatch_value;
    return d.out;
}

inline QString describe(const TMangaEntry& e) {
    Describer d;
    describeCommon(d, e);
    d << e.num_volumes << e.num_chapters;
    // Each author's four fields come before the author count, which keeps a shorter list from
    // matching a longer one.
    for (const RAuthor& a : e.authors) d << a.id << a.first_name << a.last_name << a.role;
    d << qint64(e.authors.size()) << qint64(e.serialization.size());
    describeUserCommon(d, e.User);
    d << e.User.num_volumes_read << e.User.num_chapters_read << e.User.is_rereading << e.User.num_times_reread
      << e.User.reread_value;
    return d.out;
}

// A dictionary as sorted lines "id => fields".
template <typename Entry>
QStringList describe(const QHash<QString, Entry>& dict) {
    QStringList lines;
    // QHash iterates in no fixed order, so the lines are sorted below to make two dictionaries
    // with equal contents give equal lists.
    for (auto it = dict.cbegin(); it != dict.cend(); ++it) lines.append(it.key() + " => " + describe(it.value()));
    lines.sort();
    return lines;
}

// Builds page texts by hand, so that forms QJsonDocument would never write appear: odd numbers and
// escapes, repeated and escaped member names, wrong types, blanks, deep nesting.
class PageGenerator {
public:
    // All randomness comes from rng, so equal seeds yield equal pages and mutations for equal call
    // sequences.
    explicit PageGenerator(quint32 seed) : rng(seed) {}

    QByteArray page(bool manga) {
        QByteArray out;
        // One page in five starts with these three bytes ahead of any whitespace.
        if (chance(20)) out += "\xef\xbb\xbf";
        out += ws() + "{" + ws();
        QByteArrayList members;
        QByteArray data = "\"data\"" + ws() + ":" + ws() + "[";
        // Zero to five items, so a page with an empty data array is produced too.
        const int items = int(rng.bounded(6));
        for (int i = 0; i < items; ++i) {
            if (i > 0) data += ws() + "," + ws();
            data += item(manga);
        }
        data += ws() + "]";
        members.append(data);
        // One page in five has no paging member; of the rest, one in five has an empty paging
        // object with no next.
        if (!chance(20)) {
            const QByteArray next = pick<QByteArray>({"\"https://api.example/next?offset=1000\"", "\"\"", "null", "5",
                                                      "\"\\u0068ttps://x\"", "[]"});
            members.append("\"paging\":" + ws() + "{" + (chance(20) ? QByteArray() : "\"next\":" + next) + "}");
        }
        // A second data member with a non-array value makes the page carry a repeated name; after
        // the shuffle it may come before or after the real data.
        if (chance(20)) members.append("\"data\":" + pick<QByteArray>({"[]", "{}", "null"}));
        if (chance(30)) members.append("\"extra\":" + value(0));
        // Member order is shuffled, so data, paging and extra appear in any order.
        shuffle(members);
        out += members.join(ws() + "," + ws()) + ws() + "}" + ws();
        return out;
    }

    // A damaged copy: changed, removed, inserted bytes, a cut, a repeated slice.
    QByteArray mutate(QByteArray text) {
        static const char* const pieces[] = {"\"",    "\\",     "\\u",     "\\ud800", "{",   "}",      "[",    "]",
                                             ",",     ":",      "-",       ".",       "e",   "0",      "1e999", "\xc3",
                                             "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xef\xbb\xbf", "null", "tru",
                                             " ",     "\t",     "\x01",    "\"id\":", "\\q"};
        // One to three edits; the loop stops early once the text is empty, which a cut at position
        // zero can cause.
        const int edits = 1 + int(rng.bounded(3));
        for (int e = 0; e < edits && !text.isEmpty(); ++e) {
            // at lies in 0 to size minus 1, so each edit below touches an existing byte.
            const qsizetype at = qsizetype(rng.bounded(quint32(text.size())));
            switch (rng.bounded(6)) {
            case 0: text[at] = char(rng.bounded(256)); break;
            // Removes one to eight bytes; a count past the end removes to the end.
            case 1: text.remove(at, 1 + qsizetype(rng.bounded(8))); break;
            // Inserts one piece from the table before the byte at at.
            case 2: text.insert(at, pieces[rng.bounded(quint32(std::size(pieces)))]); break;
            case 3: text.truncate(at); break;
            case 4: {
                // n lies in 1 to size minus at and is capped at 64 below, so the slice at..at+n is
                // doubled in place: for "abc" with at 1 and n 2 the text becomes "abcbc".
                const qsizetype n = qsizetype(rng.bounded(quint32(text.size() - at))) + 1;
                text.insert(at, text.mid(at, std::min<qsizetype>(n, 64)));
                break;
            }
            // bounded(6) leaves 5 for this branch, which flips one of the eight bits of the byte
            // at at.
            default: text[at] = char(text[at] ^ (1 << rng.bounded(8))); break;
            }
        }
        return text;
    }

    QRandomGenerator rng;

private:
    // bounded(100) gives 0 to 99, so chance(20) is true for 20 of the 100 values, chance(0) never
    // and chance(100) always.
    bool chance(int percent) { return int(rng.bounded(100)) < percent; }

    template <typename T>
    T pick(std::initializer_list<T> l) {
        // Each element of the list is equally likely.
        return *(l.begin() + rng.bounded(quint32(l.size())));
    }

    template <typename T>
    void shuffle(QList<T>& l) {
        // A Fisher-Yates shuffle: each position from the end swaps with a random one at or before
        // it.
        for (qsizetype i = l.size() - 1; i > 0; --i) l.swapItemsAt(i, qsizetype(rng.bounded(quint32(i + 1))));
    }

    QByteArray ws() {
        // Whitespace appears only 15% of the time, so most tokens touch.
        if (!chance(15)) return {};
        return pick<QByteArray>({" ", "\n", "\t", "\r\n  ", "  "});
    }

    QByteArray number() {
        // Three numbers in ten are plain integers from -100 to 3899.
        if (chance(30)) return QByteArray::number(qint64(rng.bounded(4000)) - 100);
        // Forms QJsonDocument refuses, now and then.
        if (chance(2)) return pick<QByteArray>({"1e400", "1e", "-", "00", "-e1", "1e-400"});
        // The list holds signed zeros, trailing zeros, exponents, forms without a leading or
        // trailing digit, and values around the 32-bit and 64-bit integer ends and the limits of
        // doubles.
        return pick<QByteArray>({"0", "-0", "-0.0", "7", "8.5", "8.50", "1e2", "1E+2", "-1.5e3", "0.1", "2147483647",
                                 "2147483648", "-2147483649", "4294967295", "4294967296", "9007199254740993",
                                 "999999999999999999", "9223372036854775807", "9223372036854775808",
                                 "-9223372036854775808", "-9223372036854775809", "1e18", "1e19", "9e15", "8999999999999999",
                                 "12345678901234567890123", ".5", "5.", "-.5", "1.0e-5", "1e308", "4e-320", "2.5e-1",
                                 "123456789.75", "-1e-7", "1.7976931348623157e308"});
    }

    QByteArray string() {
        QByteArray s = "\"";
        // Zero to three parts, so the empty string "" is one outcome.
        const int parts = int(rng.bounded(4));
        for (int i = 0; i < parts; ++i)
            s += pick<QByteArray>({"Series", "a b", "\\n", "\\t", "\\\"", "\\\\", "\\/", "\\u00e9", "\\u0041",
                                   "\\ud83d\\ude00", "\\ud800", "\\udc00x", "\\q", "\\b\\f\\r", "\xc3\xa9",
                                   "\xf0\x9f\x98\x80", "\xef\xbf\xbf", "\x01", "2021-03-04", "2021-03", "2021",
                                   "2021-02-30", "2020-01-01T10:20:30+02:00", "2020-01-01T10:20:30Z", "12", "-3", " 42",
                                   "1e3", "8.25", "watching", "completed", "reading", "tv", "manga", "WATCHING",
                                   "currently_airing", "plan_to_read", "\\u0000", "\xef\xbb\xbf"});
        return s + "\"";
    }

    QByteArray value(int depth) {
        // Past depth 3 only cases 0 to 4 can come up, all scalars, which bounds the nesting of
        // ordinary values.
        switch (rng.bounded(depth > 3 ? 5 : 7)) {
        case 0: return number();
        case 1: return string();
        case 2: return pick<QByteArray>({"true", "false"});
        case 3: return "null";
        case 4: return chance(50) ? number() : string();
        case 5: {
            QByteArray a = "[";
            const int n = int(rng.bounded(4));
            // Each element but the first is preceded by a comma, then optional whitespace, so []
            // and [x] both appear.
            for (int i = 0; i < n; ++i) a += (i ? "," : "") + ws() + value(depth + 1);
            return a + ws() + "]";
        }
        default: {
            if (chance(1)) { // deep nesting around QJsonDocument's limit of 1,024 levels
                // Between 1015 and 1034 levels of empty arrays, so some texts fall below the
                // parser's nesting limit and some above it.
                const int levels = 1015 + int(rng.bounded(20));
                return QByteArray(levels, '[') + QByteArray(levels, ']');
            }
            QByteArray o = "{";
            const int n = int(rng.bounded(4));
            for (int i = 0; i < n; ++i)
                o += (i ? "," : "") + key(pick<QByteArray>({"name", "id", "x", "medium"})) + ":" + value(depth + 1);
            return o + "}";
        }
        }
    }

    // A member name, now and then with an escape that reads as the same name.
    QByteArray key(const QByteArray& name) {
        if (!name.isEmpty() && chance(4)) {
            return "\"\\u00" + QByteArray::number(uchar(name[0]), 16) + name.mid(1) + "\"";
        }
        return "\"" + name + "\"";
    }

    // A member that is usually of the type the reader expects, else of any type; it may be left
    // out or repeated.
    void member(QByteArrayList& out, const QByteArray& name, const std::function<QByteArray()>& expected) {
        // One member in about eight is left out entirely.
        if (chance(12)) return;
        // About one in seventeen appears twice; each copy is drawn on its own, so the two values
        // can differ.
        const int copies = chance(6) ? 2 : 1;
        for (int i = 0; i < copies; ++i)
            out.append(key(name) + ws() + ":" + ws() + (chance(80) ? expected() : value(1)));
    }

    QByteArray object(QByteArrayList members) {
        // The list is taken by value and shuffled, so members appear in any order.
        shuffle(members);
        return "{" + ws() + members.join(ws() + "," + ws()) + ws() + "}";
    }

    QByteArray arrayOf(const std::function<QByteArray()>& element) {
        QByteArrayList l;
        // Zero to three elements, joined without whitespace.
        const int n = int(rng.bounded(4));
        for (int i = 0; i < n; ++i) l.append(element());
        return "[" + l.join(",") + "]";
    }

    QByteArray named() {
        QByteArrayList m;
        member(m, "id", [&] { return number(); });
        member(m, "name", [&] { return string(); });
        return object(m);
    }

    QByteArray picture() {
        QByteArrayList m;
        member(m, "medium", [&] { return string(); });
        member(m, "large", [&] { return string(); });
        return object(m);
    }

    QByteArray node(bool manga) {
        QByteArrayList m;
        const auto num = [&] { return number(); };
        const auto str = [&] { return string(); };
        // Ids cover quoted, empty, fractional, negative, exponent, zero and boolean forms besides
        // plain integers.
        member(m, "id", [&] {
            return pick<QByteArray>({"1", "2", "3", "\"4\"", "5.0", "\"\"", "-7", "1e2", "0", "2.5", "true"});
        });
        for (const char* n : {"title", "start_date", "end_date", "synopsis", "nsfw", "created_at", "updated_at",
                              "media_type", "status", "source", "rating"})
            member(m, n, str);
        // The 85% draw is made once per field, so a field is either number-valued or string-valued
        // for all its copies; anime and manga count fields are both offered whatever the kind.
        for (const char* n : {"mean", "rank", "popularity", "num_list_users", "num_scoring_users", "num_episodes",
                              "average_episode_duration", "num_volumes", "num_chapters"})
            member(m, n, chance(85) ? std::function<QByteArray()>(num) : std::function<QByteArray()>(str));
        member(m, "main_picture", [&] { return picture(); });
        member(m, "alternative_titles", [&] {
            QByteArrayList a;
            member(a, "en", str);
            member(a, "ja", str);
            member(a, "jp", str);
            member(a, "synonyms", [&] { return arrayOf([&] { return chance(85) ? string() : value(2); }); });
            return object(a);
        });
        member(m, "genres", [&] { return arrayOf([&] { return chance(85) ? named() : value(2); }); });
        member(m, "studios", [&] { return arrayOf([&] { return named(); }); });
        member(m, "start_season", [&] {
            QByteArrayList a;
            member(a, "season", str);
            member(a, "year", num);
            return object(a);
        });
        member(m, "broadcast", [&] {
            QByteArrayList a;
            member(a, "day_of_the_week", str);
            member(a, "start_time", str);
            return object(a);
        });
        member(m, "favorites_info", [&] {
            QByteArrayList a;
            member(a, "added_at", str);
            return object(a);
        });
        if (manga)
            member(m, "authors", [&] {
                return arrayOf([&] {
                    QByteArrayList a, n;
                    member(n, "id", num);
                    member(n, "first_name", str);
                    member(n, "last_name", str);
                    // n is built once, so if the node member is repeated both copies carry the
                    // same members, shuffled apart.
                    member(a, "node", [&] { return object(n); });
                    member(a, "role", str);
                    return object(a);
                });
            });
        member(m, "my_list_status", [&] { return listStatus(); });
        // A stray related member with any value, not one of the fields the reader looks for.
        if (chance(20)) m.append(key("related") + ":" + value(0));
        return object(m);
    }

    QByteArray listStatus() {
        QByteArrayList m;
        const auto num = [&] { return number(); };
        const auto str = [&] { return string(); };
        // Besides true and false, offers a number, a quoted text and null for the boolean fields.
        const auto boolean = [&] { return pick<QByteArray>({"true", "false", "1", "\"true\"", "null"}); };
        for (const char* n : {"status", "start_date", "finish_date", "comments", "updated_at"}) member(m, n, str);
        for (const char* n : {"score", "priority", "num_episodes_watched", "num_times_rewatched", "rewatch_value",
                              "num_volumes_read", "num_chapters_read", "num_times_reread", "reread_value"})
            member(m, n, num);
        member(m, "is_rewatching", boolean);
        member(m, "is_rereading", boolean);
        member(m, "tags", [&] { return arrayOf([&] { return chance(85) ? string() : value(2); }); });
        return object(m);
    }

    QByteArray item(bool manga) {
        // One item in twenty is any value rather than an object, which the reader must skip.
        if (chance(5)) return value(1);
        QByteArrayList m;
        member(m, "node", [&] { return node(manga); });
        // Half the items carry a list_status sibling next to the node, whose tags the reader takes
        // over those of my_list_status.
        if (chance(50)) m.append("\"list_status\":" + listStatus());
        return object(m);
    }
};

} // namespace listpage
