#pragma once
// The words of a release name as the parser's rules read them: classes of characters and words
// (digits, letters, resolutions, codecs, audio tags, checksums, version marks, trailing words),
// the tokens of a name, fixed word lists and sets, and the stand-ins that keep a title's digits
// and its " - " marks while a name is normalised.
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "playback/ReleaseParser.h"

namespace ReleaseRules {

const QChar Blank(u' ');

inline bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The value of a short run of digits.
inline int valueOf(QStringView digits) {
    int v = 0;
    for (const QChar c : digits)
        v = v * 10 + (c.unicode() - u'0');
    return v;
}

// The value of an all-digit text that fits a 32-bit signed integer.
bool toInt32(const QString& digits, qint32& value);

inline bool isAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// Which of the signs the parse's steps ask about a text holds, read in one pass with a table and
// without a branch a character (each search of its own would read the text again).
class SignsSeen {
public:
    static constexpr std::string_view Signs = " .-_()[]{}%/\\~;:?"; // (at most 32)

    explicit SignsSeen(QStringView text) {
        quint32 bits = 0;
        for (const QChar c : text)
            bits |= table_[c.unicode() < 128 ? c.unicode() : 0];
        bits_ = bits;
    }
    // `c` is one of Signs.
    bool has(char c) const {
        Q_ASSERT(Signs.find(c) != std::string_view::npos);
        return bits_ & table_[uchar(c) & 127];
    }

private:
    static constexpr std::array<quint32, 128> table_ = [] {
        std::array<quint32, 128> t{};
        for (size_t i = 0; i < Signs.size(); ++i)
            t[uchar(Signs[i])] = quint32(1) << i;
        return t;
    }();
    quint32 bits_ = 0;
};

// A character that belongs to a word of a name: a digit, an ASCII letter or any character from
// code 256 up.
inline bool isWordChar(QChar c) { return isDigit(c) || isAsciiLetter(c) || c.unicode() >= 256; }

inline bool oneOf(std::string_view t, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), t) != words.end();
}

// A fixed list of words a token is looked up in, made when the program is compiled: most
// tokens are turned away by their length and first character, and the others are compared only
// with the words of their length.
template <size_t N> class TokenWords {
public:
    consteval TokenWords(const std::string_view (&list)[N]) {
        // the words ordered by length, and where each length starts
        size_t at = 0;
        for (size_t length = 0; length < 64; ++length) {
            start_[length] = static_cast<quint8>(at);
            for (const std::string_view w : list)
                if (w.size() == length)
                    words_[at++] = w;
        }
        start_[64] = static_cast<quint8>(at);
        for (const std::string_view w : list)
            if (!w.empty())
                firsts_[static_cast<unsigned char>(w[0]) >> 6] |= quint64(1) << (static_cast<unsigned char>(w[0]) & 63);
    }
    // The same answer as oneOf(t, list) (the list holds no word of 64 characters or more).
    bool holds(std::string_view t) const {
        if (t.size() >= 64)
            return false;
        const size_t from = start_[t.size()], to = start_[t.size() + 1];
        if (from == to)
            return false;
        if (!t.empty()) {
            const unsigned char c = static_cast<unsigned char>(t[0]);
            if (!(firsts_[c >> 6] >> (c & 63) & 1))
                return false;
        }
        for (size_t i = from; i < to; ++i)
            if (words_[i] == t)
                return true;
        return false;
    }

private:
    static_assert(N < 256);
    std::array<std::string_view, N> words_{};
    std::array<quint8, 65> start_{};  // the words of length k are words_[start_[k]] up to words_[start_[k + 1]]
    std::array<quint64, 4> firsts_{}; // bit c: a word starting with the byte c
};

// Calls `f(i)` for each place i of `text` (in order) whose character is one of the lower-case
// ASCII letters `letters` in either case, or `wide` or above, until `f` returns true; true then. A
// text is read eight characters at a time, most of them passed over at once: the rule looking for
// a rare word reads only the places where one may start.
template <size_t N, typename F> bool anyLetterAt(QStringView text, const char16_t (&letters)[N], char16_t wide, F f) {
    const char16_t* const p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i bit5 = _mm_set1_epi16(0x20), flip = _mm_set1_epi16(short(0x8000));
    const __m128i from = _mm_set1_epi16(short(char16_t(wide - 1) ^ 0x8000));
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i folded = _mm_or_si128(v, bit5);
        // (unsigned "above wide - 1", compared signed with the top bit flipped)
        __m128i hit = _mm_cmpgt_epi16(_mm_xor_si128(v, flip), from);
        for (const char16_t l : letters)
            hit = _mm_or_si128(hit, _mm_cmpeq_epi16(folded, _mm_set1_epi16(short(l))));
        // (two mask bits a character; the low one of each pair is kept)
        for (unsigned mask = unsigned(_mm_movemask_epi8(hit)) & 0x5555u; mask; mask &= mask - 1)
            if (f(i + (__builtin_ctz(mask) >> 1)))
                return true;
    }
#endif
    for (; i < n; ++i) {
        const char16_t c = p[i], folded = char16_t(c | 0x20);
        if ((c >= wide || std::find(std::begin(letters), std::end(letters), folded) != std::end(letters)) && f(i))
            return true;
    }
    return false;
}

// "Vol", "Vols", "Volume", "Volumes", case ignored.
bool isVolumeWord(QStringView w);

// One word of a name for the token rules: at most 23 ASCII characters, lower-cased.
struct Token {
    qsizetype begin = 0;
    qsizetype end = 0;
    char text[23]; // only the first `size` characters are read
    qint8 size = 0; // 0: longer, or not ASCII
    std::string_view view() const { return {text, static_cast<size_t>(size)}; }
};

using Tokens = QVarLengthArray<Token, 24>;

// Splits at blanks and at dots that do not stand between two digits ("AAC2.0" and "04.5" stay
// one word).
void tokensOf(QStringView s, Tokens& out);

inline bool digitsOnly(std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

inline size_t leadingDigits(std::string_view t) {
    size_t n = 0;
    while (n < t.size() && t[n] >= '0' && t[n] <= '9')
        ++n;
    return n;
}

inline bool hasDigit(std::string_view t) {
    return std::any_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "1080p", "576i", "1280x720", "4k", "8k".
bool isResolution(std::string_view t);

// Video codecs and bit depths ("x265", "HEVC", "10bit", "Hi10p").
bool isVideoCodec(std::string_view t);

// "5.1", "2.0", "2.0ch", "6ch"; a single digit only where `bare` allows it ("AAC2").
bool isChannels(std::string_view t, bool bare);

// Audio codecs, alone or with their channels ("AAC", "FLAC", "AAC2.0", "DDP5.1", "AC3").
bool isAudioCodec(std::string_view t);

// A checksum of eight hex digits ("0F1E2D3C").
bool isChecksum(std::string_view t);

// "v2", "ver3": a version mark standing as a word of its own.
bool isVersionMark(std::string_view t);

// Where a version mark joined to a number starts ("05v2", "s01e05v2", "12ver3"): the length of
// the word before it, 0 when the word ends in no such mark.
size_t versionMarkOnNumber(std::string_view t);

// A number that belongs to the title ("Redo 4.44", "No.9", "Star Garden 2 PV", a year) has its
// digits replaced by these stand-ins while the name is normalised, so that no rule takes it for
// the episode; the name gets its digits back at the end.
constexpr char16_t KeptDigitBase = 0xE000;

inline bool isKeptDigit(QChar c) { return c.unicode() >= KeptDigitBase && c.unicode() <= KeptDigitBase + 9; }

// s.replace(from, to, cs) for an ASCII `from` of letters, digits and signs (only ASCII letters
// fold to them), made in one pass: Qt's own moves the rest of the text again for each batch of
// matches when `to` is shorter, which grows with the square of a long name's length.
void replaceAll(QString& s, QStringView from, QStringView to, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// Turns the digits between `from` and `to` into their stand-ins.
void keepDigits(QString& s, qsizetype from, qsizetype to);

// Gives the stand-ins their digits back.
void restoreKeptDigits(QString& s);

// A dash that stands between blanks separates parts of a name ("Show - 05 - Title"): it is kept
// as this mark until the punctuation step, so that the number rules can tell parts apart.
constexpr char16_t PartMark = 0x1F;

// Kind marks a number may follow as part of the title ("OVA 2.5").
bool isKindWord(std::string_view t);

inline bool isYear(std::string_view t) {
    return t.size() == 4 && digitsOnly(t) && (t.substr(0, 2) == "19" || t.substr(0, 2) == "20");
}

// Words after a number that leave it the episode ("Show 05 END", "Show 05 HDTV").
bool isTrailingWord(std::string_view t);

inline bool lettersOnly(std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// IsReleaseTagWord of a word of ASCII letters and digits as written, in any case (no lower-cased
// copy of it is made).
bool isReleaseTagWordAnyCase(QStringView word);

// The character at `i` with an ASCII capital folded to lower case.
inline char16_t foldedAt(const char16_t* t, qsizetype i) {
    const char16_t c = t[i];
    return char16_t(c + (char16_t(unsigned(c - u'A') < 26u) << 5)); // (no branch: letters are unforeseeable)
}

// A fixed list of at most 64 lower-case words, with tables that let a scan of a text compare
// each position only with the words that start with its character and go on with the next one.
class WordSet {
public:
    explicit WordSet(QStringList words) : words_(std::move(words)) {
        Q_ASSERT(words_.size() <= 64);
        for (qsizetype w = 0; w < words_.size(); ++w) {
            const quint64 bit = quint64(1) << w;
            const QString& word = words_[w];
            const char16_t first = word.isEmpty() ? 0x80 : word[0].unicode();
            if (first < 128)
                startingWith_[first] |= bit;
            else
                alwaysReported_ |= bit;
            if (word.size() < 2)
                short_ |= bit;
            else
                secondIs_[slot(word[1].unicode())] |= bit;
        }
    }
    const QString& operator[](qsizetype w) const { return words_[w]; }
    qsizetype size() const { return words_.size(); }

    // Which words occur in `text` with ASCII letters compared without case, as bits, found in
    // one scan. A word that does not start with an ASCII character is always reported (the
    // caller then searches for it).
    // Each position looks up the words its character can begin (none for most of a CJK text, its
    // digits and blanks: the position is passed over), then those the next character can go on
    // with; only a position where both agree with a word compares the rest.
    quint64 present(QStringView text) const {
        quint64 found = alwaysReported_;
        const char16_t* const t = text.utf16();
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            if (t[i] >= 128)
                continue;
            quint64 left = startingWith_[foldedAt(t, i)] & ~found;
            if (left == 0)
                continue;
            left &= short_ | (i + 1 < n ? secondIs_[slot(foldedAt(t, i + 1))] : 0);
            for (; left != 0; left &= left - 1) {
                const int w = std::countr_zero(left);
                const char16_t* const word = QStringView(words_[w]).utf16();
                const qsizetype size = words_[w].size();
                if (size > n - i || (size > 1 && t[i + 1] >= 128 && t[i + 1] != word[1]))
                    continue;
                qsizetype k = 2;
                while (k < size && foldedAt(t, i + k) == word[k])
                    ++k;
                if (k >= size)
                    found |= quint64(1) << w;
            }
        }
        return found;
    }

private:
    // a character's row in the tables: its own for ASCII, one shared row for any other
    static constexpr size_t slot(char16_t c) { return c < 128 ? c : 128; }

    QStringList words_;
    // (row 128 of `startingWith_` stays empty: such words are always reported)
    std::array<quint64, 129> startingWith_{}, secondIs_{};
    quint64 alwaysReported_ = 0, short_ = 0;
};

// Removes every occurrence of each word (ASCII case ignored), one word after the other. One
// scan tells which words occur at all, so the removal runs only for those; the text is scanned
// again after each removal (a removal can join the parts of a later word).
void removeWordsNoCase(QString& s, const WordSet& words);

} // namespace ReleaseRules
