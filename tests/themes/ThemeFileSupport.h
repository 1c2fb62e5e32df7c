#pragma once
// Small theme files for the tests: a design whose 31 button pictures are 1x1 PNGs of distinct
// colours, and raw containers assembled by hand.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QtEndian>

#include "core/Scramblers.h"
#include "core/libunit.h"
#include "themes/ManageTheme.h"

namespace ThemeFiles {

inline QImage onePixel(QRgb argb) {
    QImage p(1, 1, QImage::Format_ARGB32);
    p.setPixel(0, 0, argb);
    return p;
}

inline QImage filled(int w, int h, QRgb argb) {
    QImage p(w, h, QImage::Format_ARGB32);
    p.fill(QColor::fromRgba(argb));
    return p;
}

// A complete design of `type`; button i is a 1x1 picture of colour (i+1, 2i, 255-i).
inline ThemeDesign design(int type = 1) {
    ThemeDesign d;
    d.FileName = QStringLiteral("Night");
    d.Version = QStringLiteral("3");
    d.Author = QStringLiteral("author");
    d.Comments = QStringLiteral("dark");
    for (int i = 0; i < 31; ++i)
        d.Buttons[size_t(i)] = onePixel(qRgb(i + 1, 2 * i, 255 - i));
    d.ThemeType = type;
    d.ListAlpha = 200;
    d.AlphaColor = 0x00FF00FF; // magenta
    for (size_t i = 0; i < d.Bounds.size(); ++i)
        d.Bounds[i] = QRect(int(i), int(i) + 10, 30, 20);
    d.Bounds[9] = QRect(0, 59, 517, 484);
    d.CWidth = 640;
    d.CHeight = 480;
    for (size_t i = 0; i < d.LabelBounds.size(); ++i)
        d.LabelBounds[i] = QRect(int(i) * 7, 3, 100, 15);
    for (auto& f : d.LabelFonts)
        f = ThemeFont{QStringLiteral("Tahoma"), 8, 0, 0};
    return d;
}

// A container from a raw length word and raw (unscrambled) blocks.
inline QByteArray container(qint32 n, QByteArray blockA, QByteArray blockB) {
    ScrambleThemeStream(blockA);
    ScrambleThemeStream(blockB);
    QByteArray file(4, '\0');
    qToLittleEndian<qint32>(n, file.data());
    return file + blockA + blockB;
}

// A well-formed container with the given index lines (after the header) and data block.
inline QByteArray container(const QStringList& lines, const QByteArray& blockB = {}) {
    QByteArray a = encodeCp1252(QLatin1String(ThemeHeaderLine) + QStringLiteral("\r\n") +
                                lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    ScrambleThemeStream(a);
    QByteArray b = blockB;
    ScrambleThemeStream(b);
    QByteArray file(4, '\0');
    qToLittleEndian<qint32>(qint32(a.size()), file.data());
    return file + a + b;
}

} // namespace ThemeFiles
