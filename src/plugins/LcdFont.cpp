/*
 * Parses the text of a BDF font line by line into a hash of glyphs keyed by character code,
 * together with the font's ascent, descent and fallback advance. It then measures and paints
 * strings into an 8-bit indexed QImage. load must succeed before textWidth or drawText give
 * anything useful. Both of those read the same glyphs_ and defaultAdvance_, so a character missing
 * from the hash moves the pen by the same amount in each, and the painted background cell always
 * matches the measured width.
 */
#include "plugins/LcdFont.h"

#include <QImage>
#include <QList>

namespace {

// simplified() trims and collapses runs of blanks, so "BBX  8 16 0 -2" splits into exactly five
// fields. An empty line still yields one empty field, never an empty list.
QList<QByteArray> fieldsOf(const QByteArray& line) {
    return line.simplified().split(' ');
}

// A missing field returns 0 and clears ok, and so does a field that is not a number. ok is only
// ever lowered, never raised, so one bad field anywhere in the file fails the whole load.
int intField(const QList<QByteArray>& f, int i, bool& ok) {
    if (i >= f.size()) {
        ok = false;
        return 0;
    }
    bool good = false;
    const int v = f[i].toInt(&good);
    ok = ok && good;
    return v;
}

} // namespace

bool LcdFont::load(const QByteArray& bdf) {
    // Everything is reset first, so a failed or repeated load leaves no glyph or metric from an
    // earlier font.
    glyphs_.clear();
    ascent_ = descent_ = defaultAdvance_ = 0;
    const QList<QByteArray> lines = bdf.split('\n');
    bool ok = true;
    // The glyph and its code are reused for every character; STARTCHAR resets both before the next
    // character's fields arrive.
    Glyph glyph;
    int encoding = -1;
    bool inBitmap = false;
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        if (inBitmap) {
            if (line == "ENDCHAR") {
                inBitmap = false;
                // A glyph is kept only with a non-negative ENCODING and exactly BBX-height rows.
                // For example, BBX 8 16 followed by 15 hex rows, or ENCODING -1, fails the load.
                if (encoding >= 0 && glyph.rows.size() == glyph.height)
                    glyphs_.insert(static_cast<uint>(encoding), glyph);
                else
                    ok = false;
                continue;
            }
            const QByteArray row = QByteArray::fromHex(line);
            // A row must hold at least width bits. Width 9 needs two bytes (16 bits), so a
            // one-byte row fails; drawText relies on this when it reads row[col / 8].
            if (row.size() * 8 < glyph.width)
                ok = false;
            glyph.rows.append(row);
            continue;
        }
        const QList<QByteArray> f = fieldsOf(line);
        // Safe on any line, because the split always returns at least one field.
        const QByteArray& key = f.first();
        if (key == "FONT_ASCENT") {
            ascent_ = intField(f, 1, ok);
        } else if (key == "FONT_DESCENT") {
            descent_ = intField(f, 1, ok);
        } else if (key == "FONTBOUNDINGBOX") {
            // The first FONTBOUNDINGBOX field, the box width, becomes the advance of every
            // character the font lacks.
            defaultAdvance_ = intField(f, 1, ok);
        } else if (key == "STARTCHAR") {
            glyph = Glyph{};
            encoding = -1;
        } else if (key == "ENCODING") {
            encoding = intField(f, 1, ok);
        } else if (key == "DWIDTH") {
            glyph.advance = intField(f, 1, ok);
        } else if (key == "BBX") {
            glyph.width = intField(f, 1, ok);
            glyph.height = intField(f, 2, ok);
            glyph.xOffset = intField(f, 3, ok);
            glyph.yOffset = intField(f, 4, ok);
        } else if (key == "BITMAP") {
            inBitmap = true;
        }
        // Parsing stops at the first bad field instead of reading the rest of the file.
        if (!ok)
            break;
    }
    // The font is rejected if the file ends inside a bitmap, holds no glyph, has a non-positive
    // ascent or has a negative descent; clearing glyphs_ then makes isNull true.
    if (!ok || inBitmap || glyphs_.isEmpty() || ascent_ <= 0 || descent_ < 0) {
        glyphs_.clear();
        return false;
    }
    return true;
}

// Example: glyph 'A' with DWIDTH 6 and a missing 'b' with a box width of 8 give "Ab" a width of 6
// + 8 = 14.
int LcdFont::textWidth(const QString& text) const {
    int w = 0;
    for (const QChar c : text) {
        const auto it = glyphs_.constFind(c.unicode());
        w += it == glyphs_.constEnd() ? defaultAdvance_ : it->advance;
    }
    return w;
}

void LcdFont::drawText(QImage& image, int x, int y, const QString& text, uchar foreground, uchar background) const {
    // put writes one palette-index byte per pixel, so an image in any other format is left
    // untouched.
    if (image.format() != QImage::Format_Indexed8)
        return;
    auto put = [&image](int px, int py, uchar index) {
        if (px >= 0 && py >= 0 && px < image.width() && py < image.height())
            image.scanLine(py)[px] = index;
    };
    // The background is filled over the full measured cell before any glyph is drawn, so the
    // glyphs land on top of it.
    const int cellWidth = textWidth(text);
    for (int py = y; py < y + height(); ++py)
        for (int px = x; px < x + cellWidth; ++px)
            put(px, py, background);
    const int baseline = y + ascent_;
    int pen = x;
    for (const QChar c : text) {
        const auto it = glyphs_.constFind(c.unicode());
        if (it == glyphs_.constEnd()) {
            pen += defaultAdvance_;
            continue;
        }
        const Glyph& g = *it;
        // yOffset is the height of the glyph's bottom above the baseline. With y 0, ascent 12, BBX
        // height 10 and yOffset -2, top = 12 - (-2 + 10) = 4.
        const int top = baseline - (g.yOffset + g.height);
        for (int r = 0; r < g.height; ++r) {
            const QByteArray& row = g.rows[r];
            for (int col = 0; col < g.width; ++col) {
                // Bits are read from the most significant end: column 10 is mask 0x80 >> 2 = 0x20
                // in byte 1.
                const uchar bits = static_cast<uchar>(row[col / 8]);
                if (bits & (0x80 >> (col % 8)))
                    put(pen + g.xOffset + col, top + r, foreground);
            }
        }
        pen += g.advance;
    }
}
