// A seeded random mutation loop over the theme reader: every mutant of a real theme file must be
// read or refused without touching memory outside its buffers (run under ASan and UBSan).
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QtEndian>
#include <iterator>

#include "core/Scramblers.h"
#include "themes/ManageTheme.h"

namespace {

QImage pixel(QRgb c) {
    QImage p(1, 1, QImage::Format_ARGB32);
    p.setPixel(0, 0, c);
    return p;
}

QByteArray seedFile() {
    ThemeDesign d;
    d.FileName = QStringLiteral("Seed");
    for (size_t i = 0; i < d.Buttons.size(); ++i)
        d.Buttons[i] = pixel(qRgba(int(i), 0, 0, 255));
    d.IncludePictures = {true, false, false, true};
    d.Pictures[0] = QImage(3, 3, QImage::Format_ARGB32);
    d.Pictures[0].fill(Qt::red);
    d.Pictures[3] = pixel(qRgba(1, 2, 3, 4));
    d.Sounds[0] = QByteArray("ID3 sound");
    d.LabelFonts[0] = ThemeFont{QStringLiteral("Tahoma"), 8, 0, fsBold};
    d.LabelFonts[1] = ThemeFont{QStringLiteral("メイリオ"), 9, 0, 0};
    d.Comments = QStringLiteral("日本語 <b>&amp;</b>\r\n2");
    return BuildThemeFile(d);
}

// Reads everything a loader or the editor would read. Decoding the pictures (the picture
// library's work, and most of the time) is done for every tenth mutant only.
void readAll(const QByteArray& file, bool pictures) {
    ThemeContainer t;
    if (t.read(file) != ThemeReadError::None) return;
    if (pictures) {
        ThemeDesign d;
        ReadThemeDesign(t, d);
        return;
    }
    for (const char* k : ThemeButtonItemKeys)
        t.item(QLatin1String(k));
    for (const char* k : ThemeSoundItemKeys)
        t.item(QLatin1String(k));
    for (const char* k : ThemeBoundsKeys)
        ParseThemeBoundsText(t.text("themedata2", QLatin1String(k)));
    for (const char* k : ThemeLabelFontKeys)
        ParseThemeFontText(t.text("themedata2", QLatin1String(k)));
    t.text("themedata", QStringLiteral("comments"));
    t.integer("themesettings", QStringLiteral("themetype"));
    t.boolean("themesettings", QStringLiteral("custommainpic"));
}

// Scrambled blocks are mutated in their plain form too, so the index text itself gets damaged.
QByteArray mutate(QByteArray file, QRandomGenerator& rng) {
    const qint32 n = file.size() >= 4 ? qFromLittleEndian<qint32>(file.constData()) : 0;
    const bool plain = n > 0 && n <= file.size() - 4 && rng.bounded(2) == 0;
    QByteArray a, b;
    if (plain) {
        a = file.mid(4, n);
        b = file.mid(4 + n);
        UnscrambleThemeStream(a);
    }
    QByteArray& target = plain ? a : file;
    const int edits = 1 + int(rng.bounded(4));
    for (int e = 0; e < edits && !target.isEmpty(); ++e) {
        const qsizetype at = qsizetype(rng.bounded(quint32(target.size())));
        switch (rng.bounded(6)) {
        case 0:
            target[at] = char(rng.bounded(256));
            break;
        case 1:
            target.remove(at, 1 + qsizetype(rng.bounded(16)));
            break;
        case 2:
            target.insert(at, QByteArray(1 + int(rng.bounded(8)), char(rng.bounded(256))));
            break;
        case 3: { // a digit run in an item value or a bound, or a piece of a reference
            static const char* const texts[] = {"|", "-1", "2147483647", "9223372036854775807", ",", "0|",
                                                "<", ">",  "&#",         "&#1114111;",          ";", "&#55296;"};
            target.insert(at, texts[rng.bounded(quint32(std::size(texts)))]);
            break;
        }
        case 4:
            target.truncate(at);
            break;
        default:
            break;
        }
    }
    if (plain) {
        ScrambleThemeStream(a);
        file = QByteArray(4, '\0') + a + b;
        qToLittleEndian<qint32>(rng.bounded(8) == 0 ? qint32(rng.generate()) : qint32(a.size()), file.data());
    } else if (file.size() >= 4 && rng.bounded(8) == 0) {
        qToLittleEndian<qint32>(qint32(rng.generate()), file.data());
    }
    return file;
}

} // namespace

TEST(ThemeReaderFuzz, MutatedFilesAreReadOrRefusedSafely) {
    const QByteArray seed = seedFile();
    for (quint32 s : {1u, 2u, 3u}) {
        QRandomGenerator rng(s);
        QByteArray current = seed;
        for (int i = 0; i < 1000; ++i) {
            current = (i % 20 == 0) ? seed : mutate(current, rng);
            readAll(current, i % 10 == 0);
        }
    }
    SUCCEED();
}
