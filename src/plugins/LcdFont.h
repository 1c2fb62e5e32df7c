#pragma once
// A bitmap font read from a BDF file, drawn pixel for pixel into an 8-bit picture: no scaling,
// no smoothing, so a text looks the same on every machine. The keyboard display's menu page
// uses it.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

class QImage;

class LcdFont {
public:
    // Reads the BDF text; false (and an empty font) when it holds no glyph or is malformed.
    bool load(const QByteArray& bdf);
    bool isNull() const { return glyphs_.isEmpty(); }
    // The height of a line: ascent plus descent.
    int height() const { return ascent_ + descent_; }
    int ascent() const { return ascent_; }
    // The width of `text` (the sum of the glyphs' advances).
    int textWidth(const QString& text) const;
    // Draws `text` with its cell's top-left corner at (x, y): the cell (textWidth x height) is
    // filled with palette index `background`, the glyphs' pixels get index `foreground`. Pixels
    // outside the picture are left out. Characters the font lacks take the default advance.
    void drawText(QImage& image, int x, int y, const QString& text, uchar foreground, uchar background) const;

private:
    struct Glyph {
        int advance = 0;
        int width = 0;
        int height = 0;
        int xOffset = 0;
        int yOffset = 0;
        QVector<QByteArray> rows; // the bitmap, top row first, bits from the left
    };
    QHash<uint, Glyph> glyphs_;
    int ascent_ = 0;
    int descent_ = 0;
    int defaultAdvance_ = 0;
};
