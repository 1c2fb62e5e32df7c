// URL encoding, entity decoding, single-byte texts and date texts: the helpers that meet
// outside data (web pages, service answers, form bodies).
#include <QBuffer>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <time.h>

#include "core/libunit.h"
#include "support/TestUtil.h"

namespace {

// Builds expected texts from UTF-8 literals.
QString utf8(const char* s) {
    return QString::fromUtf8(s);
}

// URLEncode takes text and URLEncodeAnsi takes bytes. The table shows where they differ: the byte
// encoder keeps "!", "/", ":", "?" and "@" as they are. The text encoder receives each input after
// UTF-8 decoding.
TEST(UrlEncoding, EncodersTable) {
    struct Case {
        QByteArray in;
        QString urlEncode, urlEncodeAnsi;
    };
    const Case cases[] = {
        {" ", "%20", "%20"},
        {"~", "~", "~"},
        {"&", "%26", "%26"}, // a raw "&" would cut a form or query value
        {";", "%3B", "%3B"},
        {"+", "%2B", "%2B"},
        {"!", "%21", "!"},
        {"/:?@", "%2F%3A%3F%40", "/:?@"},
        {"#%*<=>", "%23%25%2A%3C%3D%3E", "%23%25%2A%3C%3D%3E"},
        {"\x1F", "%1F", "%1F"},
        {"\xC3\xA9", "%C3%A9", "%C3%A9"}, // bytes of 128 and more
        {"Tom & Jerry", "Tom%20%26%20Jerry", "Tom%20%26%20Jerry"},
        {"a-b_c.d", "a-b_c.d", "a-b_c.d"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(URLEncode(QString::fromUtf8(c.in)), c.urlEncode) << c.in.toStdString();
        // The expected text is converted to Latin-1 so it can be compared with the byte result.
        EXPECT_EQ(URLEncodeAnsi(c.in), c.urlEncodeAnsi.toLatin1()) << c.in.toStdString();
    }
    // Bytes at both ends of the upper half come out as two upper-case hex digits.
    EXPECT_EQ(URLEncodeAnsi(QByteArray(1, char(0x80))), "%80");
    EXPECT_EQ(URLEncodeAnsi(QByteArray(1, char(0xFF))), "%FF");
}

// The cases show that "&" becomes an encoded "+" and that any other character that is not a
// letter, digit or space becomes a space. The ends are then trimmed and each space is written as
// %20. In the third case the accented letter and the colon add two spaces to the two already
// there.
TEST(UrlEncoding, LettersOnlyForm) {
    EXPECT_EQ(URLEncodeLetters(""), "");
    EXPECT_EQ(URLEncodeLetters("Tom & Jerry 2!"), "Tom%20%2B%20Jerry%202");
    EXPECT_EQ(URLEncodeLetters(utf8("  Caf\xC3\xA9:  Noir  ")), "Caf%20%20%20%20Noir");
    EXPECT_EQ(URLEncodeLetters("!?"), "");
}

TEST(EntityDecoding, NamedReferences) {
    struct Case {
        QString in, out;
    };
    // Names are case sensitive ("&AUML;" stays), "<br />" becomes CR LF, and unknown names or a
    // bare "&" stay. Decoded output is decoded again: "&amp;amp;" ends as "&", and "&amp;#66;"
    // ends as a numeric reference that is then decoded.
    const Case cases[] = {
        {"&amp;amp;", "&"},
        {"&amp;lt;b&amp;gt;", "<b>"},
        {"&Auml; &auml; &AUML;", utf8("\xC3\x84 \xC3\xA4 &AUML;")},
        {"&quot;x&quot; &apos;y&apos;", "\"x\" 'y'"},
        {"a&nbsp;b &euro;5 &hearts; &OElig; &thetasym; &diams;",
         utf8("a\xC2\xA0"
              "b \xE2\x82\xAC"
              "5 \xE2\x99\xA5 \xC5\x92 \xCF\x91 \xE2\x99\xA6")},
        {"one<br />two", "one\r\ntwo"},
        {"&unknown; & plain", "&unknown; & plain"},
        {"&#65;&amp;#66;", "AB"},
    };
    for (const Case& c : cases) {
        QString s = c.in;
        DecodeHTMLEntities(s);
        EXPECT_EQ(s, c.out) << c.in.toStdString();
    }
    // The test fixes the first and last entries of the name table that the decoder walks.
    EXPECT_EQ(HTMLEntityNames.front(), u"&amp;");
    EXPECT_EQ(HTMLEntityNames.back(), u"<br />");
}

TEST(EntityDecoding, NumericReferencesNeverWrapOrThrow) {
    struct Case {
        QString in, out;
    };
    // Any value outside the code points, zero or a lone surrogate becomes U+FFFD, however many
    // digits it has. A reference that is not all decimal digits makes the call return its input
    // unchanged.
    const Case cases[] = {
        {"&#65;&#066;C", "ABC"},
        {"&#128512;", utf8("\xF0\x9F\x98\x80")}, // above U+FFFF: a surrogate pair
        {"&#1114111;", QString::fromUcs4(U"\U0010FFFF")},
        {"&#1114112;", QString(QChar::ReplacementCharacter)},
        {"&#4294967361;", QString(QChar::ReplacementCharacter)}, // would wrap to 65 in 32 bits
        {"&#99999999999999999999999;", QString(QChar::ReplacementCharacter)},
        {"&#55357;", QString(QChar::ReplacementCharacter)}, // a lone surrogate
        {"&#0;", QString(QChar::ReplacementCharacter)},
        // a reference that is not decimal undoes everything decoded before it
        {"&#65;&#x41;", "&#65;&#x41;"},
        {"&#65;&#;", "&#65;&#;"},
        {"&#65 no end", "&#65 no end"},
        {"; &#65;", "; &#65;"},
    };
    for (const Case& c : cases) {
        // The decoder works in place, so each case runs on its own copy.
        QString s = c.in;
        DecodeNumericEntities(s);
        EXPECT_EQ(s, c.out) << c.in.toStdString();
    }
}

// The rule of the numeric-reference decoder written as it reads, one rescan per reference: the
// one-pass decoder must agree with it on every text.
QString decodedStepByStep(QString s) {
    // The untouched input, returned whenever a later reference proves malformed.
    const QString entry = s;
    for (;;) {
        const qsizetype p = s.indexOf("&#");
        if (p < 0) return s;
        // This is the first ";" anywhere rather than the first after the reference, so a ";"
        // written or decoded earlier in the text stops all decoding.
        const qsizetype q = s.indexOf(';');
        if (q < 0 || p >= q) return s;
        const QString num = s.mid(p + 2, q - p - 2);
        if (num.isEmpty() || !std::all_of(num.begin(), num.end(), [](QChar c) { return c >= '0' && c <= '9'; }))
            return entry;
        QString one = "&#" + num + ";";
        DecodeNumericEntities(one); // a single reference: no rescan inside
        s = s.left(p) + one + s.mid(q + 1);
    }
}

TEST(EntityDecoding, OnePassAgreesWithTheRuleOnTrickyTexts) {
    // References that decode into "&", "#" or ";" and so join or stop what follows.
    const QStringList texts = {
        "&#38;#65;",          // "&" then "#65;": decoded again, to "A"
        "&&#35;65;",          // "#" after a "&": the same
        "&#59;&#65;",         // a decoded ";" comes before every later reference: stop
        "x&#38;&#35;66;y",    // "&" + "#" decoded one after the other, then "66;"
        "&#38;#x41;",         // the joined reference is not decimal: all undone
        "a;b&#65;",           // a ";" before the first reference: nothing decoded
        "&#65;;&#66;",        // the second ";" stops nothing: the first is used each time
        "&#65&#66;",          // the number runs to the first ";": not decimal
        "&#128512;&#38;#59;&#65;",
    };
    for (const QString& t : texts) {
        QString s = t;
        DecodeNumericEntities(s);
        EXPECT_EQ(s, decodedStepByStep(t)) << t.toStdString();
    }
    // Random texts over the characters that matter.
    const QString alphabet = "&#;35890x";
    // A fixed seed for this linear congruential generator gives every run the same 20000 texts.
    // The upper bits are used because its low bits repeat with short periods.
    quint32 seed = 12345;
    for (int n = 0; n < 20000; ++n) {
        QString t;
        seed = seed * 1103515245u + 12345u;
        // Lengths run from 0 to 13, drawn from a nine-character alphabet of the characters the
        // rule reacts to.
        const int length = int(seed >> 16) % 14;
        for (int k = 0; k < length; ++k) {
            seed = seed * 1103515245u + 12345u;
            t += alphabet[int(seed >> 16) % alphabet.size()];
        }
        QString s = t;
        DecodeNumericEntities(s);
        // ASSERT stops at the first text that differs, so one bad case does not flood the output.
        ASSERT_EQ(s, decodedStepByStep(t)) << t.toStdString();
    }
}

// A single pass: named, decimal and hexadecimal forms are decoded, bad code points become U+FFFD,
// and the result is never rescanned, so "&amp;lt;" ends as "&lt;". Without its ";" a name is
// decoded here only before a space or at the end of the text, and is left alone before a letter or
// "=".
TEST(EntityDecoding, OnceDecodesEveryFormAndNeverReadsItsOwnOutputAgain) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Road &amp; Friends", "Road & Friends"},
        {"Road &amp Friends", "Road & Friends"},         // written without its ";"
        {"a &amp", "a &"},                               // at the end
        {"&ampfoo &ampx=1 &amp=", "&ampfoo &ampx=1 &amp="}, // a name could go on: left alone
        {"Kid&#39;s &#40;TV&#41;", "Kid's (TV)"},
        {"&#x5B;720p&#X5d;", "[720p]"},
        {"Caf&eacute; &lt;b&gt;", "Caf\u00E9 <b>"},
        {"&amp;lt; &amp;#38;", "&lt; &#38;"},            // decoded once: the result stays
        {"&#0; &#xD800; &#1114112;", "\uFFFD \uFFFD \uFFFD"},
        {"&#; &#x; &#12 &bogus; & &&", "&#; &#x; &#12 &bogus; & &&"},
        {"&#128512;", "\U0001F600"},
        {"a=1&b=2", "a=1&b=2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodedEntitiesOnce(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(SingleByteTexts, PaddingAndDeleting) {
    struct Case {
        qint64 n;
        int width;
        char ch;
        QByteArray expected;
    };
    // The pad character fills to width on the left, after the sign for "0" ("-005") and before it
    // for a space ("  -5"). A negative width pads on the right, and a width of zero or below the
    // digit count leaves the number as is.
    const Case cases[] = {{5, 3, '0', "005"},  {-5, 4, '0', "-005"}, {-5, 4, ' ', "  -5"},
                          {5, -3, ' ', "5  "}, {123, 2, '0', "123"}, {7, 0, '0', "7"}};
    for (const Case& c : cases)
        EXPECT_EQ(IntToStrPadded(c.n, c.width, c.ch), c.expected) << c.n << "/" << c.width;
    QByteArray s = "x";
    // A width of zero or below leaves the text unchanged on either side.
    PadAnsi(s, 0, true, '0');
    PadAnsi(s, -2, false, '0');
    EXPECT_EQ(s, "x");
    // The index is 1-based: position 2 with count 3 removes "bcd". A count past the end removes
    // the rest, and index 0 removes nothing.
    EXPECT_EQ(AnsiDeleted("abcdef", 2, 3), "aef");
    EXPECT_EQ(AnsiDeleted("abcdef", 5, 99), "abcd");
    EXPECT_EQ(AnsiDeleted("abcdef", 0, 2), "abcdef");
}

TEST(SingleByteTexts, StreamsAndFilesGiveEveryByte) {
    const QByteArray bytes("\x00\xFF\r\nabc", 7);
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // The stream is left at position 5, yet all 7 bytes come back, including the zero and 0xFF
    // bytes.
    buffer.seek(5);
    EXPECT_EQ(StreamToAnsi(buffer), bytes);
    TestUtil::TempDir dir;
    EXPECT_EQ(FileToAnsi(dir.write("f.bin", bytes)), bytes);
    // A missing file reads as an empty byte array.
    EXPECT_EQ(FileToAnsi(dir.file("missing")), "");
}

TEST(DurationTexts, MinutesAndSeconds) {
    // Zero gives an empty text, and a zero minute part is dropped while the trailing space stays
    // ("1h ", "1d 1h "). A zero hour part is skipped entirely: 4321 is 3 × 1440 + 1, which gives
    // "3d 1m".
    const std::pair<qint64, QString> minutes[] = {{0, ""},         {59, "59m"},    {60, "1h "},
                                                  {61, "1h 1m"},   {1440, "1d "},  {1500, "1d 1h "},
                                                  {1441, "1d 1m"}, {4321, "3d 1m"}};
    for (const auto& [m, text] : minutes)
        EXPECT_EQ(MinutesToDHM(m), text) << m;
    EXPECT_EQ(SecondsToHMS(0), "00:00:00");
    EXPECT_EQ(SecondsToHMS(3661), "01:01:01");
    // Hours are not capped at 24: 360000 seconds is 100 hours.
    EXPECT_EQ(SecondsToHMS(360000), "100:00:00");
}

TEST(DateTexts, MonthNameDatesNeverRaise) {
    // Every text that cannot be read gives this fixed date. That covers years below 1950 or above
    // 2050, a day without its comma, an impossible date such as Feb 30, and a day too large to be
    // a number.
    const QDate unknown(2050, 12, 31);
    const std::pair<QString, QDate> cases[] = {
        {"Apr 5, 2024", QDate(2024, 4, 5)},
        {"Foo 5, 2024", QDate(2024, 12, 5)}, // an unknown month word counts as December
        {"Apr, 5, 2024", QDate(2024, 4, 5)},
        {"Apr  2024", QDate(2024, 4, 1)}, // no day
        {"Apr ,2024", unknown},
        {"Apr 0, 2024", QDate(2024, 4, 1)},
        {"Apr 5, 1949", unknown},
        {"Apr 5, 2051", unknown},
        {"Jan 1, 1950", QDate(1950, 1, 1)},
        {"?", unknown},
        {"", unknown},
        {"Apr", unknown},
        {"Apr ", unknown},
        {"Apr x, 2024", unknown},
        {"Apr 5 2024", unknown}, // a day without its comma
        {"Feb 30, 2024", unknown},
        {"Apr 5, next", unknown},
        {"Apr 99999999999, 2024", unknown},
    };
    for (const auto& [text, date] : cases)
        EXPECT_EQ(ParseMonthNameDate(text), date) << text.toStdString();
}

TEST(DateTexts, DateTimeTextNeverRaises) {
    // The accepted form is year-month-day, a space, then hours:minutes with optional seconds, and
    // any fields may carry leading zeros. A missing time, fractional seconds or out-of-range
    // fields give the fixed value.
    const QDateTime unknown(QDate(2050, 12, 31), QTime(0, 0));
    const std::pair<QString, QDateTime> cases[] = {
        {"2024-01-05 12:30", QDateTime(QDate(2024, 1, 5), QTime(12, 30))},
        {"2024-1-5 7:05:09", QDateTime(QDate(2024, 1, 5), QTime(7, 5, 9))},
        {"02024-001-05 0012:30", QDateTime(QDate(2024, 1, 5), QTime(12, 30))},
        {"2024-01-05", unknown},
        {"x-01-05 12:30", unknown},
        {"2024-13-01 00:00", unknown},
        {"2024-01-05 25:00", unknown},
        {"2024-01-05 12:30:00.5", unknown},
        {"", unknown},
    };
    for (const auto& [text, dateTime] : cases)
        EXPECT_EQ(ParseDateTimeText(text), dateTime) << text.toStdString();
}

TEST(DateTexts, IsNowBetweenTreatsMissingBoundsAsWideOpen) {
    // A null bound counts as open on its side. A start an hour ahead or an end an hour behind must
    // fail.
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_TRUE(IsNowBetween({}, {}));
    EXPECT_TRUE(IsNowBetween(now.addSecs(-3600), now.addSecs(3600)));
    EXPECT_FALSE(IsNowBetween(now.addSecs(3600), {}));
    EXPECT_FALSE(IsNowBetween({}, now.addSecs(-3600)));
}

// Runs `check` with the process time zone set to `zone`, then restores it.
void inZone(const char* zone, const std::function<void()>& check) {
    // Records whether TZ was set at all, so a variable that was unset before is removed again
    // rather than left empty. tzset() makes the C library read TZ again after each change.
    const QByteArray saved = qgetenv("TZ");
    const bool had = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", zone);
    tzset();
    check();
    if (had)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
    tzset();
}

TEST(DateTexts, UtcOffsetIsStandardTimeInWholeHours) {
    // Offsets that are not whole hours are cut toward zero: Kolkata gives "5" and St Johns gives
    // "-3". Paris must give 1 whatever the date of the run.
    const std::pair<const char*, QString> zones[] = {
        {"UTC", "0"}, {"Europe/Paris", "1"}, {"Asia/Kolkata", "5"}, {"America/St_Johns", "-3"}};
    for (const auto& [zone, hours] : zones)
        inZone(zone, [&, zone = zone, hours = hours] { EXPECT_EQ(GetUTCOffsetHours(), hours) << zone; });

    // Spaces come out as %20, and the text ends with the zone's numeric offset and a zone name in
    // brackets, as the expression spells out.
    inZone("Europe/Paris", [] {
        const QString text = QString::fromLatin1(GetBrowserDateText());
        static const QRegularExpression form(
            "^(Sun|Mon|Tue|Wed|Thu|Fri|Sat)%20(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)%20\\d\\d%"
            "20\\d{4}"
            "%20\\d\\d:\\d\\d:\\d\\d%20GMT\\+0100%20\\(Romance%20Standard%20Time\\)$");
        EXPECT_TRUE(form.match(text).hasMatch()) << text.toStdString();
    });
}

} // namespace

namespace {

// RPosChar gives the 1-based position of the last match of a single character; a two-character
// needle gives 0 here. SplitString trims each part and drops empty ones, IsDigits rejects a sign,
// and an empty needle is not contained.
TEST(TextHelperTwins, SecondNamesBehaveAsTheFirst) {
    EXPECT_TRUE(StrContains("b", "abc") && !StrContains("", "abc"));
    EXPECT_EQ(RPosChar("/", "a/b/c"), 4);
    EXPECT_EQ(RPosChar("ab", "abab"), 0);
    EXPECT_TRUE(IsDigits("42") && !IsDigits("-4"));
    QStringList list;
    SplitString(list, ';', " a ;; b ");
    EXPECT_EQ(list, (QStringList{"a", "b"}));
    QString s = "  x  ";
    TrimSpaces(s);
    EXPECT_EQ(s, "x");
    s = " y  ";
    TrimTrailingSpaces(s);
    EXPECT_EQ(s, " y");
    EXPECT_EQ(TrimTrailingSpacesOf("z "), "z");
}

} // namespace
