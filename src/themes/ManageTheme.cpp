/*
 * Reads, writes and applies theme files. A file is a 4-byte little-endian length, then a scrambled
 * index block of Windows-1252 text lines (a header line and four sections), then a scrambled data
 * block that holds every picture and sound back to back. The "files" section maps each item key to
 * "offset|size" within the data block. ThemeContainer loads a file and answers lookups;
 * BuildThemeFile writes the same layout from a ThemeDesign, and ReadThemeDesign fills a design
 * back. LoadTheme applies a theme to SorvMain, while ThemeSet and BasicTheme hold the applied
 * theme and the unthemed layout.
 */
#include "themes/ManageTheme.h"

#include <QBitmap>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRegion>
#include <QRegularExpression>
#include <QScreen>
#include <QtEndian>

#include <algorithm>

#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/LayeredWindow.h"
#include "core/LibraryXML2.h"
#include "core/PluginsEngine.h"
#include "core/ResourceModule.h"
#include "core/Scramblers.h"
#include "core/Settings.h"
#include "core/libunit.h"
#include "platform/WholeFile.h"
#include "themes/AlphaWindShadow.h"
#include "ui/BarMenus.h"
#include "ui/main.h"

// The applied theme: LoadTheme fills it, and the alpha functions and
// TThemeAlphaWindow::FollowMainForm read it (themetype, the picture windows and whether they are
// used).
CompleteThemeSet ThemeSet;
// Set as soon as LoadTheme starts, before the theme file has been found or read.
bool ThemeApplied = false;
// The main window's unthemed places and label fonts, recorded by SaveBasicThemeSet and put back by
// RestoreBasicThemeSet for a theme of type 0.
BasicThemeSet BasicTheme;
// Run after SettingsPicture has been replaced; when it is null, nothing is told.
void (*SettingsPictureChanged)() = nullptr;

namespace {

// The order of ThemeContainer's section slots. sectionIndex maps a name to its slot and gives -1
// for any other name.
constexpr std::array<const char*, 4> SectionNames = {"themedata", "files", "themesettings", "themedata2"};

int sectionIndex(const char* section) {
    for (int i = 0; i < int(SectionNames.size()); ++i)
        if (qstrcmp(SectionNames[size_t(i)], section) == 0) return i;
    return -1;
}

QString appName() {
    return QCoreApplication::applicationName();
}

// Pieces of a bounds or font text: split at ",", trimmed, empty pieces dropped.
QStringList valuePieces(const QString& text) {
    // Example: " 1, ,2 " gives ["1", "2"].
    QStringList pieces;
    for (const QString& p : text.split(QLatin1Char(',')))
        if (const QString t = p.trimmed(); !t.isEmpty()) pieces.append(t);
    return pieces;
}

// One key line of the index: " <key>value</key>". A value holding markup, a line break or a
// character outside Windows-1252 (the index's code page) is written in the XML store's escaped
// form, which the same reader undoes, so that it reads back as it was and can end neither its
// key nor its section; every other value stands as it is.
QString themeKeyLine(const QString& key, const QString& value) {
    // Every key line starts with one space, inside its section's opening and closing lines.
    return QStringLiteral(" <") + key + u'>' + ItemValueText(value, ItemValueForm::OneLineCp1252) + QStringLiteral("</") +
           key + u'>';
}

// A null image gives no bytes, so addItem records "offset|0" for it and picture() later returns a
// null image for that key.
QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    if (image.isNull()) return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Red goes in the low byte and blue in the third: (255, 0, 0) gives 0x0000FF, and (0, 0, 255)
// gives 0xFF0000.
quint32 toColorRef(const QColor& c) {
    return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16;
}

} // namespace

// ---- The container ------------------------------------------------------------------------

std::optional<ThemeItemSpan> ParseThemeItemValue(const QString& value, qint64 blockSize) {
    // The text is "offset|size", counted within a block of blockSize bytes. With a block of 100
    // bytes, "40|60" is accepted and "40|61" is refused. The test subtracts rather than adds, so a
    // huge offset + size cannot overflow. Text without "|", such as the empty text of a missing
    // key, gives nullopt.
    const qsizetype bar = value.indexOf(QLatin1Char('|'));
    if (bar < 0) return std::nullopt;
    bool okOffset = false, okSize = false;
    const qint64 offset = value.left(bar).toLongLong(&okOffset);
    const qint64 size = value.mid(bar + 1).toLongLong(&okSize);
    if (!okOffset || !okSize || offset < 0 || size < 0) return std::nullopt;
    if (offset > blockSize || size > blockSize - offset) return std::nullopt;
    return ThemeItemSpan{offset, size};
}

ThemeReadError ThemeContainer::read(const QByteArray& file) {
    // Everything is cleared first, so every failing return leaves an empty container.
    index_.clear();
    data_.clear();
    sections_ = {};
    if (file.isEmpty()) return ThemeReadError::Empty;
    if (file.size() < 4) return ThemeReadError::BadLength;
    // n is the length of the index block. Example: in a 100-byte file, the index is bytes 4 to 4 +
    // n, so n runs from 1 to 96; the remaining 96 - n bytes, possibly none, are the data block.
    const qint32 n = qFromLittleEndian<qint32>(file.constData());
    if (n == 0 || qint64(n) > file.size()) return ThemeReadError::BadLength;
    if (n < 0 || qint64(n) > file.size() - 4) return ThemeReadError::CopyFailed;
    QByteArray blockA = file.mid(4, n);
    QByteArray blockB = file.mid(4 + qsizetype(n));
    // Each block is unscrambled on its own, as BuildThemeFile scrambles them, so item offsets
    // count bytes of the plain data block.
    UnscrambleThemeStream(blockA);
    UnscrambleThemeStream(blockB);

    QStringList lines = decodeCp1252(blockA).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // The line end that BuildThemeFile puts after the last line leaves one empty piece at the end.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast(); // the last line's end
    if (lines.isEmpty()) return ThemeReadError::NoLines;
    // The header line must match exactly; it is dropped before the XML reader sees the rest.
    if (lines.first() != QLatin1String(ThemeHeaderLine)) return ThemeReadError::BadHeader;
    lines.removeFirst();

    TLibXML2 xml;
    xml.AssignTS(lines);
    // The whole document is kept, plus each section's node data. A section that does not load
    // leaves its slot empty, and lookups in it give empty text or 0.
    index_ = xml.Data;
    for (size_t i = 0; i < SectionNames.size(); ++i) {
        xml.SetMainNode(QLatin1String(SectionNames[i]));
        if (xml.LoadNode(1)) sections_[i] = xml.NodeData;
    }
    data_ = blockB;
    return ThemeReadError::None;
}

ThemeReadError ThemeContainer::readFile(const QString& path) {
    QFile f(path);
    // Each failure also empties the container through read({}), so contents from an earlier read
    // never survive.
    if (!QFileInfo(path).isFile()) {
        read({});
        return ThemeReadError::Missing;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        read({});
        return ThemeReadError::CopyFailed;
    }
    return read(f.readAll());
}

// A fresh reader for each lookup keeps the container const, with no cursor shared between calls.
// An unknown or absent section gives empty text.
QString ThemeContainer::text(const char* section, const QString& key) const {
    const int i = sectionIndex(section);
    if (i < 0 || sections_[size_t(i)].isEmpty()) return {};
    TLibXML2 xml;
    xml.Data = index_; // the lookups work on the current node of a loaded document
    xml.NodeData = sections_[size_t(i)];
    return xml.GetItem(key);
}

qint32 ThemeContainer::integer(const char* section, const QString& key) const {
    const int i = sectionIndex(section);
    // 0 for an unknown or absent section, the same as for a missing key.
    if (i < 0 || sections_[size_t(i)].isEmpty()) return 0;
    TLibXML2 xml;
    xml.Data = index_; // the lookups work on the current node of a loaded document
    xml.NodeData = sections_[size_t(i)];
    return xml.GetItemInt(key);
}

// Only the exact text "True" counts: "true" or "1" is false, and so is a missing key.
bool ThemeContainer::boolean(const char* section, const QString& key) const {
    return text(section, key) == QLatin1String("True");
}

// A missing key or a span outside the data block gives nullopt; a span of size 0 gives an empty
// array.
std::optional<QByteArray> ThemeContainer::item(const QString& key) const {
    const auto span = ParseThemeItemValue(text("files", key), data_.size());
    if (!span) return std::nullopt;
    return data_.mid(qsizetype(span->offset), qsizetype(span->size));
}

// Null for a missing or empty item and for bytes that do not decode as PNG.
QImage ThemeContainer::picture(const QString& key) const {
    const auto bytes = item(key);
    if (!bytes || bytes->isEmpty()) return {};
    return QImage::fromData(*bytes, "PNG");
}

// Example: "10, 20, 300, 40" gives QRect(10, 20, 300, 40). "10,20,-5,40" is refused because a size
// may not be negative. Pieces after the fourth are ignored.
std::optional<QRect> ParseThemeBoundsText(const QString& text) {
    const QStringList p = valuePieces(text);
    if (p.size() < 4) return std::nullopt;
    // Only what a window can have: a place and a size within the largest a widget takes
    // (QWIDGETSIZE_MAX), so that no edge (left + width) leaves the integer range.
    constexpr int limit = QWIDGETSIZE_MAX;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = p[i].toInt(&ok);
        if (!ok || v[i] > limit || v[i] < (i < 2 ? -limit : 0)) return std::nullopt;
    }
    return QRect(v[0], v[1], v[2], v[3]);
}

std::optional<ThemeFont> ParseThemeFontText(const QString& text) {
    ThemeFont f;
    QString styles;
    // The writer puts the face name between the size and the styles, which never hold a comma:
    // a name with commas is everything between the second comma and the last one.
    const QStringList raw = text.split(QLatin1Char(','));
    bool okColour = false, okSize = false;
    // The first reading needs at least four raw fields with a numeric colour and size and a
    // non-empty last field.
    if (raw.size() >= 4) {
        f.Color = raw[0].trimmed().toInt(&okColour);
        f.Size = raw[1].trimmed().toInt(&okSize);
        // Example: "255,9,Foo, Bar,fsBold" splits into five fields, so the name is fields 2..3
        // joined again: "Foo, Bar".
        f.Name = raw.mid(2, raw.size() - 3).join(QLatin1Char(',')).trimmed();
        styles = raw.last().trimmed();
    }
    // The face name may be empty (the writer keeps the four fields then: "0,8,,#").
    if (!okColour || !okSize || styles.isEmpty()) {
        // Otherwise the four pieces left after empty ones are dropped, as hand-made texts are read.
        const QStringList p = valuePieces(text);
        if (p.size() < 4) return std::nullopt;
        f.Color = p[0].toInt(&okColour);
        f.Size = p[1].toInt(&okSize);
        if (!okColour || !okSize) return std::nullopt;
        f.Name = p[2];
        styles = p[3];
    }
    // The styles are matched as substrings of one run-together field, so "#fsItalic" and
    // "fsBoldfsUnderline" both read; a "#" alone sets none.
    static constexpr std::pair<const char*, ThemeFontStyle> styleNames[] = {
        {"fsBold", fsBold}, {"fsItalic", fsItalic}, {"fsUnderline", fsUnderline}, {"fsStrikeOut", fsStrikeOut}};
    for (const auto& [name, bit] : styleNames)
        if (styles.contains(QLatin1String(name))) f.Style |= bit;
    return f;
}

// No spaces; it reads back through ParseThemeBoundsText unchanged.
QString ThemeBoundsText(const QRect& r) {
    return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString ThemeFontText(const ThemeFont& f) {
    // "#" stands for "not bold", so the style field is never empty; ParseThemeFontText needs a
    // non-empty last field for its first reading. Example: italic and underline give
    // "#fsItalicfsUnderline".
    QString styles = (f.Style & fsBold) ? QStringLiteral("fsBold") : QStringLiteral("#");
    if (f.Style & fsItalic) styles += QLatin1String("fsItalic");
    if (f.Style & fsUnderline) styles += QLatin1String("fsUnderline");
    if (f.Style & fsStrikeOut) styles += QLatin1String("fsStrikeOut");
    // Both %3 and %4 are filled in one call, so a "%" inside the face name is not taken as a
    // further placeholder.
    return QStringLiteral("%1,%2,%3,%4").arg(f.Color).arg(f.Size).arg(f.Name, styles);
}

QString BoolToThemeText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// ---- Building -----------------------------------------------------------------------------

QByteArray BuildThemeFile(const ThemeDesign& d, QByteArray* indexText) {
    QStringList lines;
    QByteArray blockB;
    const auto key = [&lines](const QString& k, const QString& v) { lines << themeKeyLine(k, v); };
    // The offset recorded is blockB's size before the append. Example: a first item of 120 bytes
    // is "0|120", and a second one of 50 bytes is "120|50".
    const auto addItem = [&](const char* k, const QByteArray& bytes) {
        key(QLatin1String(k), QStringLiteral("%1|%2").arg(blockB.size()).arg(bytes.size()));
        blockB += bytes;
    };

    // The sections are written in SectionNames' order, each between its own opening and closing
    // lines.
    lines << QLatin1String(ThemeHeaderLine) << QStringLiteral("<themedata>");
    key(QStringLiteral("themefilename"), d.FileName);
    key(QStringLiteral("themeversion"), d.Version);
    key(QStringLiteral("themeauthor"), d.Author);
    key(QStringLiteral("themeauthorID"), QStringLiteral("0"));
    key(QStringLiteral("comments"), d.Comments);
    key(QStringLiteral("makerversion"), QLatin1String(ThemeMakerVersion));
    lines << QStringLiteral("</themedata>") << QStringLiteral("<files>");
    // Every button key is written, even for a null picture, which gets size 0.
    for (size_t i = 0; i < ThemeButtonItemKeys.size(); ++i)
        addItem(ThemeButtonItemKeys[i], pngBytes(d.Buttons[i]));
    for (size_t i = 0; i < ThemePictureItemKeys.size(); ++i) {
        // A theme of type 0 keeps the unthemed window's own look: it never carries a main picture.
        const bool wanted = d.IncludePictures[i] && (i != 0 || d.ThemeType != 0);
        if (wanted) addItem(ThemePictureItemKeys[i], pngBytes(d.Pictures[i]));
    }
    // A sound is written only when present, so its key is missing otherwise.
    for (size_t i = 0; i < ThemeSoundItemKeys.size(); ++i)
        if (d.Sounds[i]) addItem(ThemeSoundItemKeys[i], *d.Sounds[i]);
    lines << QStringLiteral("</files>") << QStringLiteral("<themesettings>");
    key(QStringLiteral("themetype"), QString::number(d.ThemeType));
    key(QStringLiteral("forcetransparentlist"), BoolToThemeText(d.ForceTransparentList));
    key(QStringLiteral("listalpha"), QString::number(d.ListAlpha));
    for (size_t i = 0; i < ThemePictureSwitchKeys.size(); ++i)
        key(QLatin1String(ThemePictureSwitchKeys[i]), BoolToThemeText(d.IncludePictures[i]));
    key(QStringLiteral("AlphaColor"), QString::number(d.AlphaColor));
    key(QStringLiteral("DisableGlowingText"), BoolToThemeText(d.DisableGlowingText));
    lines << QStringLiteral("</themesettings>") << QStringLiteral("<themedata2>");
    for (size_t i = 0; i < ThemeBoundsKeys.size(); ++i)
        key(QLatin1String(ThemeBoundsKeys[i]), ThemeBoundsText(d.Bounds[i]));
    key(QStringLiteral("cheight"), QString::number(d.CHeight));
    key(QStringLiteral("cwidth"), QString::number(d.CWidth));
    for (size_t i = 0; i < ThemeLabelLocKeys.size(); ++i)
        key(QLatin1String(ThemeLabelLocKeys[i]), ThemeBoundsText(d.LabelBounds[i]));
    for (size_t i = 0; i < ThemeLabelFontKeys.size(); ++i)
        key(QLatin1String(ThemeLabelFontKeys[i]), ThemeFontText(d.LabelFonts[i]));
    lines << QStringLiteral("</themedata2>");

    // Joined with CRLF, with a line end after the last line as well. *indexText gets the index
    // before scrambling.
    QByteArray blockA = encodeCp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    if (indexText) *indexText = blockA;
    ScrambleThemeStream(blockA);
    ScrambleThemeStream(blockB);
    // The prefix counts the scrambled index block, which read() takes as n.
    QByteArray file(4, '\0');
    qToLittleEndian<qint32>(qint32(blockA.size()), file.data());
    file += blockA;
    file += blockB;
    return file;
}

// Texts and numbers are always overwritten, becoming empty, 0 or false when missing. Pictures,
// sounds, bounds and fonts change only when the theme has a usable value, so `d`'s own value stays
// otherwise. A themetype outside 0..2 keeps d.ThemeType.
void ReadThemeDesign(const ThemeContainer& theme, ThemeDesign& d) {
    d.FileName = theme.text("themedata", QStringLiteral("themefilename"));
    d.Version = theme.text("themedata", QStringLiteral("themeversion"));
    d.Author = theme.text("themedata", QStringLiteral("themeauthor"));
    d.Comments = theme.text("themedata", QStringLiteral("comments"));
    for (size_t i = 0; i < ThemeButtonItemKeys.size(); ++i)
        if (QImage p = theme.picture(QLatin1String(ThemeButtonItemKeys[i])); !p.isNull()) d.Buttons[i] = p;
    const int type = theme.integer("themesettings", QStringLiteral("themetype"));
    if (type >= 0 && type <= 2) d.ThemeType = type;
    d.ForceTransparentList = theme.boolean("themesettings", QStringLiteral("forcetransparentlist"));
    d.ListAlpha = theme.integer("themesettings", QStringLiteral("listalpha"));
    for (size_t i = 0; i < ThemePictureSwitchKeys.size(); ++i) {
        d.IncludePictures[i] = theme.boolean("themesettings", QLatin1String(ThemePictureSwitchKeys[i]));
        if (QImage p = theme.picture(QLatin1String(ThemePictureItemKeys[i])); !p.isNull()) d.Pictures[i] = p;
    }
    for (size_t i = 0; i < ThemeSoundItemKeys.size(); ++i)
        if (auto bytes = theme.item(QLatin1String(ThemeSoundItemKeys[i]))) d.Sounds[i] = *bytes;
    d.AlphaColor = theme.integer("themesettings", QStringLiteral("AlphaColor"));
    d.DisableGlowingText = theme.boolean("themesettings", QStringLiteral("DisableGlowingText"));
    for (size_t i = 0; i < ThemeBoundsKeys.size(); ++i)
        if (auto r = ParseThemeBoundsText(theme.text("themedata2", QLatin1String(ThemeBoundsKeys[i]))))
            d.Bounds[i] = *r;
    d.CHeight = theme.integer("themedata2", QStringLiteral("cheight"));
    d.CWidth = theme.integer("themedata2", QStringLiteral("cwidth"));
    for (size_t i = 0; i < ThemeLabelLocKeys.size(); ++i)
        if (auto r = ParseThemeBoundsText(theme.text("themedata2", QLatin1String(ThemeLabelLocKeys[i]))))
            d.LabelBounds[i] = *r;
    for (size_t i = 0; i < ThemeLabelFontKeys.size(); ++i)
        if (auto f = ParseThemeFontText(theme.text("themedata2", QLatin1String(ThemeLabelFontKeys[i]))))
            d.LabelFonts[i] = *f;
}

// ---- Extracting one item ------------------------------------------------------------------

namespace {

// Always inside ThemesFolder: the name with the theme extension added.
QString themePath(const QString& name) {
    return QDir(ThemesFolder).filePath(name + QLatin1String(ThemeFileExtension));
}

} // namespace

// A zero-byte file fails without a message; any other read error shows its numeric code. The item
// is written at dest's current position and dest is then rewound to 0 for the caller. A missing or
// empty item gives false.
bool ExtractThemeItem(const QString& themeName, const QString& key, QIODevice& dest) {
    ThemeContainer theme;
    const ThemeReadError error = theme.readFile(themePath(themeName));
    if (error == ThemeReadError::Empty) return false;
    if (error != ThemeReadError::None) {
        Dialogs::message(QStringLiteral("Theme error %1: ").arg(int(error)) + themeName, appName());
        return false;
    }
    const auto bytes = theme.item(key);
    if (bytes) dest.write(*bytes);
    dest.seek(0);
    return bytes && !bytes->isEmpty();
}

// ---- Applying to the main window ----------------------------------------------------------

namespace {

// The match must start the sheet or follow ";" or white space, so "background-color:" is not taken
// for the label's colour. Without a valid match, the palette's text colour is used.
QColor labelColour(const QWidget* w) {
    static const QRegularExpression colour(QStringLiteral("(?:^|;|\\s)color:\\s*([^;]+)"));
    const auto m = colour.match(w->styleSheet());
    if (m.hasMatch()) {
        const QColor c(m.captured(1).trimmed());
        if (c.isValid()) return c;
    }
    return w->palette().color(QPalette::WindowText);
}

// Removes each existing "color:" declaration, together with the character before it, and appends
// the new one. Example: "font-weight: bold; color: red;" becomes "font-weight: bold;color:
// #rrggbb;". A "background-color" declaration is kept, as in labelColour.
void setLabelColour(QWidget* w, const QColor& c) {
    static const QRegularExpression colour(QStringLiteral("(^|;|\\s)color:\\s*[^;]*;?"));
    QString sheet = w->styleSheet();
    sheet.remove(colour);
    w->setStyleSheet(sheet + QStringLiteral("color: %1;").arg(c.name()));
}

// The colour is stored in colour-ref form, the same as a theme's font text.
ThemeFont fontOf(const QWidget* w) {
    ThemeFont f;
    const QFont font = w->font();
    f.Name = font.family();
    f.Size = font.pointSize();
    f.Color = qint32(toColorRef(labelColour(w)));
    if (font.bold()) f.Style |= fsBold;
    if (font.italic()) f.Style |= fsItalic;
    if (font.underline()) f.Style |= fsUnderline;
    if (font.strikeOut()) f.Style |= fsStrikeOut;
    return f;
}

// Keeps the font's size or face when the theme gives none; see WithThemeFont.
void applyFont(QWidget* w, const ThemeFont& f) {
    // Negative values name system colours: the label keeps the desktop's own colour.
    if (f.Color >= 0) setLabelColour(w, fromColorRef(quint32(f.Color)));
    w->setFont(WithThemeFont(w->font(), f));
}

bool isLabel(const QWidget* w) {
    return qobject_cast<const QLabel*>(w) != nullptr;
}

// The main window's own (unthemed) background colour.
constexpr quint32 PlainBackground = 0xF3F3F3;

void setBackground(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// Type 0 has no key colour: any mask is removed.
void applyKeyColourMask(TSorvMain* w) {
    if (ThemeSet.themetype <= 0) {
        w->clearMask();
        return;
    }
    ApplyKeyColourMask(w, quint32(ThemeSet.TSMaskColor));
}

// Shows the main window again on every way out of the loader, when it was shown before (a
// window that the start-up keeps hidden, minimised to the tray, stays hidden).
struct ShowMainAgain {
    // Read when LoadTheme builds it, before that function hides the window.
    bool wasVisible = SorvMain && SorvMain->isVisible();
    ~ShowMainAgain() {
        if (SorvMain && wasVisible) SorvMain->show();
    }
};

// The position is mapped from the global point into SorvMain's own coordinates, since this
// window's local coordinates are not SorvMain's. sendEvent delivers it at once.
void forwardMouse(QMouseEvent* e) {
    if (!SorvMain) return;
    QMouseEvent copy(e->type(), SorvMain->mapFromGlobal(e->globalPosition()), e->globalPosition(),
                     e->button(), e->buttons(), e->modifiers());
    QCoreApplication::sendEvent(SorvMain, &copy);
}

void applyTrayPicture(const QImage& picture) {
    if (!SorvMain || !SorvMain->TrayIconMenu) return;
    SetBarMenuPicture(SorvMain->TrayIconMenu, picture);
}

} // namespace

// An unreadable text or a null control leaves everything unchanged. A label is only moved and
// keeps its size; any other control takes the whole rectangle.
void ApplyBoundsText(QWidget* control, const QString& text) {
    const auto r = ParseThemeBoundsText(text);
    if (!control || !r) return;
    if (isLabel(control))
        control->move(r->x(), r->y());
    else
        control->setGeometry(*r);
}

void ApplyFontText(QWidget* control, const QString& text) {
    const auto f = ParseThemeFontText(text);
    if (!control || !f) return;
    applyFont(control, *f);
}

// Alpha is forced to opaque on both sides, so pixels are compared by colour alone. Key pixels
// become transparent and all others opaque, so the alpha mask, and with it the region, covers
// every pixel that is not the key colour.
QRegion KeyColourRegion(const QImage& shot, quint32 keyColorRef) {
    QImage argb = shot.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = fromColorRef(keyColorRef).rgb() | 0xFF000000u;
    for (int y = 0; y < argb.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            line[x] = (line[x] | 0xFF000000u) == key ? 0 : 0xFF000000u;
    }
    return QRegion(QBitmap::fromImage(argb.createAlphaMask()));
}

// IgnoreMask renders pixels outside the current mask as well, so a new mask is built from the
// whole window and not only from the last mask's area.
QImage UnmaskedShot(QWidget* w) {
    QImage shot(w->size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    w->render(&shot, QPoint(), QRegion(),
              QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    return shot;
}

void ApplyKeyColourMask(QWidget* w, quint32 keyColorRef) {
    if (!w) return;
    w->setMask(KeyColourRegion(UnmaskedShot(w), keyColorRef));
}

// Records the unthemed layout. A null `window` means SorvMain.
void SaveBasicThemeSet(TSorvMain* window) {
    TSorvMain* w = window ? window : SorvMain;
    if (!w) return;
    BasicTheme.VistaButton = w->MainMenuButton->geometry();
    BasicTheme.LoginButton = w->LoginButton->geometry();
    BasicTheme.IdleLabel = w->StatusLabel->geometry();
    BasicTheme.Maintabs = w->MainTabs->geometry();
    BasicTheme.StatusLabel = w->StatusLab->geometry();
    BasicTheme.IdleLabelFontFont = fontOf(w->StatusLabel);
    BasicTheme.StatusLabelFont = fontOf(w->StatusLab);
    BasicTheme.OriginalHeight = w->height();
}

// Labels are only moved, as in ApplyBoundsText.
void RestoreBasicThemeSet() {
    TSorvMain* w = SorvMain;
    if (!w) return;
    w->MainMenuButton->setGeometry(BasicTheme.VistaButton);
    w->LoginButton->setGeometry(BasicTheme.LoginButton);
    w->StatusLabel->move(BasicTheme.IdleLabel.topLeft());
    w->MainTabs->setGeometry(BasicTheme.Maintabs);
    w->StatusLab->move(BasicTheme.StatusLabel.topLeft());
    applyFont(w->StatusLabel, BasicTheme.IdleLabelFontFont);
    applyFont(w->StatusLab, BasicTheme.StatusLabelFont);
}

void ApplyGlassFrame() {}
void RemoveGlassFrame() {}

// The picture window gets the same alpha: through its layered bitmap when that bitmap is in use,
// and as window opacity otherwise.
void SetMainAlpha(int alpha) {
    alpha = std::clamp(alpha, 0, 255);
    if (SorvMain) SorvMain->setWindowOpacity(alpha / 255.0);
    TThemeAlphaWindow* layer = ThemeSet.fLayerWindow;
    if (ThemeSet.themetype > 0 && layer) {
        if (layer->fLayer && ThemeSet.fLayerUsed)
            layer->fLayer->Update(quint8(alpha));
        else
            layer->setWindowOpacity(alpha / 255.0);
    }
}

// When the theme forces list transparency, the main window takes the theme's value, while the
// picture window always takes the user's setting.
void ApplyThemeAlpha() {
    const int alpha = ThemeSet.trlist ? ThemeSet.trlistvalue : Opt_Visual_TrackBarMainAlpha2;
    if (SorvMain) SorvMain->setWindowOpacity(std::clamp(alpha, 0, 255) / 255.0);
    TThemeAlphaWindow* layer = ThemeSet.fLayerWindow;
    const int layerAlpha = std::clamp(Opt_Visual_TrackBarMainAlpha2, 0, 255);
    if (ThemeSet.themetype > 0 && layer) {
        if (layer->fLayer && ThemeSet.fLayerUsed)
            layer->fLayer->Update(quint8(layerAlpha));
        else
            layer->setWindowOpacity(layerAlpha / 255.0);
    }
}

void SetAnimePanelsAlpha(int alpha) {
    if (ThemeSet.TSForceAlphaPanels) return;
    if (SorvMain) SorvMain->setWindowOpacity(std::clamp(alpha, 0, 255) / 255.0);
}

void LoadDefaultTrayPicture() {
    QImage picture;
    if (LoadGraphicFromResource(picture, QStringLiteral("TRAY"), true)) applyTrayPicture(picture);
}

// Does nothing without a SettingsPicture target.
void LoadDefaultSettingsPicture() {
    if (!SettingsPicture) return;
    QImage picture;
    if (LoadGraphicFromResource(picture, QStringLiteral("SETTINGS"), true)) *SettingsPicture = picture;
    if (SettingsPictureChanged) SettingsPictureChanged();
}

// Both pointers are QPointers, so a window that is already gone is a null delete.
void FreeThemeWindows() {
    delete ThemeSet.fLayerWindow.data();
    delete ThemeSet.fLayerWindowSchedule.data();
    ThemeSet.fLayerUsed = false;
    ThemeSet.fLayerScheduleUsed = false;
}

void ThemeKeyColourChanged() {
    if (SorvMain) applyKeyColourMask(SorvMain);
}

void LoadTheme(const QString& theme) {
    TSorvMain* w = SorvMain;
    if (!w) return;
    // Only a warning; the theme is still loaded.
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->depth() == 16)
        SendEvent(EvTrayNotify, 1, 1, 2500, QStringLiteral("16-bit color not supported"),
                  QStringLiteral("24 or 32 bits Color Depth required for themes."), QStringLiteral("btError"),
                  QStringLiteral("Tray Notify 16bit"));

    ThemeApplied = true;
    ShowMainAgain showAgain;
    // Hidden while it changes; showAgain shows it again on every return below when it was visible.
    w->hide();
    ThemeSet.versionchecked = false;

    QString name = theme;
    // Takes a full path or a bare name. A path is reduced to its file name without the theme
    // extension, matched case-insensitively, and the file is then read from ThemesFolder under
    // that name.
    if (QFileInfo(theme).isFile()) {
        name = QFileInfo(theme).fileName();
        name.remove(QLatin1String(ThemeFileExtension), Qt::CaseInsensitive);
    }
    ThemeSet.name = name;

    const QString path = themePath(name);
    if (!QFileInfo::exists(path)) {
        // Shown before the message box, since the showAgain guard would do so only after the box
        // closes.
        if (showAgain.wasVisible) w->show();
        Dialogs::message(QStringLiteral("Error, theme file not found:") + name +
                             QStringLiteral(". Resetting to no-theme, please restart"),
                         appName());
        ThemeStore = QStringLiteral("No Theme");
        return;
    }
    ThemeContainer t;
    // A read failure returns with ThemeSet.name already replaced and ThemeStore unchanged.
    if (t.readFile(path) != ThemeReadError::None) {
        Dialogs::message(QStringLiteral("Theme Loading Failed: ") + name, appName());
        return;
    }

    ThemeSet.RealName = t.text("themedata", QStringLiteral("themefilename"));
    ThemeSet.version = t.text("themedata", QStringLiteral("themeversion"));
    ThemeSet.comments = t.text("themedata", QStringLiteral("comments"));
    ThemeSet.author = t.text("themedata", QStringLiteral("themeauthor"));

    ThemeSet.themetype = t.integer("themesettings", QStringLiteral("themetype"));
    ThemeSet.trlist = t.boolean("themesettings", QStringLiteral("forcetransparentlist"));
    // A transparency under 25 would leave the window all but invisible at every start.
    ThemeSet.trlistvalue = std::clamp(t.integer("themesettings", QStringLiteral("listalpha")), 25, 255);
    ThemeSet.custommainpic = t.boolean("themesettings", QStringLiteral("custommainpic"));
    ThemeSet.customsettings = t.boolean("themesettings", QStringLiteral("customsettingspic"));
    ThemeSet.customschedule = t.boolean("themesettings", QStringLiteral("customschedulepic"));
    ThemeSet.customtray = t.boolean("themesettings", QStringLiteral("customtraypic"));
    ThemeSet.TSMaskColor = t.integer("themesettings", QStringLiteral("AlphaColor"));

    // Border: 0 sizeable, 1 none, 2 single (fixed size, set once the size is known below).
    const int type = ThemeSet.themetype;
    if (type >= 0 && type <= 2) {
        // Changing window flags re-creates the native window, which stays hidden until showAgain
        // or the start-up shows it.
        w->setWindowFlag(Qt::FramelessWindowHint, type == 1);
        // The previous theme's fixed size is lifted, so the resizes below are not clamped by it.
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }

    if (type > 0) {
        // Every pixel that nothing paints keeps the key colour and is cut out by the mask made at
        // the end.
        setBackground(w, fromColorRef(quint32(ThemeSet.TSMaskColor)));
        RemoveGlassFrame();
    } else {
        w->clearMask();
        setBackground(w, fromColorRef(PlainBackground));
        RestoreBasicThemeSet();
        ApplyGlassFrame();
    }

    QWidget* const placed[] = {w->MainMenuButton, w->LoginButton, w->TabButtonAP,       w->TabButtonMP,
                               w->TabButtonNP,    w->TabButtonSR, w->NewMalMessages,    w->CloseButton,
                               w->MinimizeButton, w->MainTabs,    w->FiltersIncludeText};
    // placed[i] takes ThemeBoundsKeys[i], so both lists must keep the same order.
    for (size_t i = 0; i < std::size(placed); ++i)
        ApplyBoundsText(placed[i], t.text("themedata2", QLatin1String(ThemeBoundsKeys[i])));
    // Only a sizeable theme takes cwidth and cheight. A themed window gets its size from its main
    // picture, and a value of 0 or below keeps the current size.
    if (type == 0) {
        ThemeSet.Main_rect = QPoint(t.integer("themedata2", QStringLiteral("cwidth")),
                                    t.integer("themedata2", QStringLiteral("cheight")));
        if (ThemeSet.Main_rect.x() > 0 && ThemeSet.Main_rect.y() > 0)
            w->resize(ThemeSet.Main_rect.x(), ThemeSet.Main_rect.y());
    }
    ThemeSet.LiveThumbCoords = t.text("themedata2", QStringLiteral("ScheduleAreaBounds"));
    QWidget* const labels[] = {w->StatusLabel, w->MenuButtonsCaption, w->StatusLab};
    for (size_t i = 0; i < std::size(labels); ++i)
        ApplyBoundsText(labels[i], t.text("themedata2", QLatin1String(ThemeLabelLocKeys[i])));
    ThemeSet.ScheduleLabelLoc = t.text("themedata2", QStringLiteral("ScheduleLabelLoc"));
    for (size_t i = 0; i < std::size(labels); ++i)
        ApplyFontText(labels[i], t.text("themedata2", QLatin1String(ThemeLabelFontKeys[i])));
    ThemeSet.ScheduleLabelFont = t.text("themedata2", QStringLiteral("ScheduleLabelFont"));
    // The label's colour, stored in colour-ref form.
    w->StatusLabelTag = qint32(toColorRef(labelColour(w->StatusLabel)));

    // Button pictures: Main, Refresh, AList, MList, NowPlaying, Tools, Mail, Close, Minimize.
    struct ButtonItems {
        TNImgButton* button;
        const char* name;
        bool selected;
    };
    const ButtonItems buttons[] = {{w->MainMenuButton, "Main", false},    {w->LoginButton, "Refresh", false},
                                   {w->TabButtonAP, "AList", true},       {w->TabButtonMP, "MList", true},
                                   {w->TabButtonNP, "NowPlaying", true},  {w->TabButtonSR, "Tools", true},
                                   {w->NewMalMessages, "Mail", false},    {w->CloseButton, "Close", false},
                                   {w->MinimizeButton, "Minimize", false}};
    // A state missing from the theme keeps the button's current picture.
    for (const ButtonItems& b : buttons) {
        const auto pic = [&t, &b](const char* state) {
            return t.picture(QStringLiteral("Button_%1_%2").arg(QLatin1String(b.name), QLatin1String(state)));
        };
        if (QImage p = pic("Hover"); !p.isNull()) b.button->SetPictureHover(QPixmap::fromImage(p));
        if (QImage p = pic("Down"); !p.isNull()) b.button->SetPictureDown(QPixmap::fromImage(p));
        if (b.selected)
            if (QImage p = pic("Selected"); !p.isNull()) b.button->SetPictureSelected(QPixmap::fromImage(p));
        if (QImage p = pic("Normal"); !p.isNull()) b.button->SetPictureNormal(QPixmap::fromImage(p));
    }

    QImage tray;
    if (ThemeSet.customtray) tray = t.picture(QStringLiteral("TrayPicture"));
    // The default tray picture is used when the theme has no custom tray picture or its picture is
    // missing.
    if (!tray.isNull())
        applyTrayPicture(tray);
    else
        LoadDefaultTrayPicture();

    QImage settingsPicture;
    if (ThemeSet.customsettings) settingsPicture = t.picture(QStringLiteral("SettingsPicture"));
    if (!settingsPicture.isNull() && SettingsPicture) {
        *SettingsPicture = settingsPicture;
        if (SettingsPictureChanged) SettingsPictureChanged();
    } else {
        LoadDefaultSettingsPicture();
    }

    if (ThemeSet.customschedule && SchedulePicture)
        *SchedulePicture = t.picture(QStringLiteral("SchedulePicture"));

    // The earlier picture window goes before a new one is made, and also when this theme has none.
    if (ThemeSet.fLayerWindow) delete ThemeSet.fLayerWindow.data();
    ThemeSet.fLayerWindow = nullptr;
    ThemeSet.fLayerUsed = false;

    if (type > 0 && ThemeSet.custommainpic) {
        const QByteArray bytes = t.item(QStringLiteral("MainPicture")).value_or(QByteArray());
        const QImage png = QImage::fromData(bytes, "PNG");
        // The picture window exists only for a theme of type 1 or 2 with custommainpic set and a
        // decodable MainPicture.
        if (!png.isNull()) {
            ThemeSet.fLayerUsed = true;
            auto* layer = new TThemeAlphaWindow(w);
            layer->setObjectName(QStringLiteral("MainWindowfLayer"));
            ThemeSet.fLayerWindow = layer;
            QBuffer stream;
            stream.setData(bytes);
            stream.open(QIODevice::ReadOnly);
            // This also resizes the main window to the picture, before setFixedSize below locks
            // that size.
            layer->ProcessAlphaBackground(png, stream);
            // Shown with the main window (below), or later when the start-up shows it.
            const int alpha = std::clamp(Opt_Visual_TrackBarMainAlpha2, 0, 255);
            w->setWindowOpacity(alpha / 255.0);
            if (png.hasAlphaChannel() && layer->fLayer) layer->fLayer->Update(quint8(alpha));
            // Example: without a forced list transparency and with the user's main alpha at 255,
            // the opacity reads back as 255, so the panels' alpha setting decides it instead.
            if (ThemeSet.trlist)
                w->setWindowOpacity(ThemeSet.trlistvalue / 255.0);
            else if (qRound(w->windowOpacity() * 255) == 255)
                w->setWindowOpacity(std::clamp(PlgOpt_AnimePanels_TrackBarAnimeAlpha2, 0, 255) / 255.0);
        }
    }

    // Input that lands on the picture window is handed to the main window.
    if (type > 0 && ThemeSet.fLayerUsed && ThemeSet.fLayerWindow) {
        TThemeAlphaWindow* layer = ThemeSet.fLayerWindow;
        if (!LinuxMode) layer->OnMouseMove = forwardMouse;
        layer->OnMouseUp = forwardMouse;
        layer->OnKeyDown = [](QKeyEvent* e) {
            if (SorvMain) SorvMain->ForwardMainKeyDown(VirtualKeyFromQtKey(e->key()), e->modifiers());
        };
    }

    // Only the borderless type 1 has no title bar, so it shows its own close and minimise buttons.
    w->CloseButton->setVisible(type == 1);
    w->MinimizeButton->setVisible(type == 1);

    if (type == 0) {
        w->setMinimumSize(523, 200);
    } else if (type > 0) {
        // Neither a borderless nor a single-border themed window can be resized by hand.
        w->setFixedSize(w->size());
    }
    // The mask is built from a render of the window, so it comes after every place, size, picture
    // and background has been set.
    applyKeyColourMask(w);

    if (showAgain.wasVisible) w->show();
    if (ThemeSet.fLayerUsed && type > 0 && ThemeSet.fLayerWindow && ThemeSet.fLayerWindow->fLayer) {
        // Run after the show, so it follows the main window where it now stands.
        ThemeSet.fLayerWindow->FollowMainForm();
        ThemeSet.fLayerWindow->fLayer->Update(ThemeSet.fLayerWindow->fLayer->fCurAlpha);
        // The picture window lies under the themed window.
        w->raise();
    }

    // Stored only when the theme has been applied.
    ThemeStore = name;
    SendEventCode(EvThemeLoaded, QStringLiteral("Theme Loaded"));
}

// ---- Install ------------------------------------------------------------------------------

QString CleanThemeFileName(const QString& fileName) {
    // Example: "Blue Sky-2.x" loses its spaces to give "BlueSky-2.x"; the digits between "-" and
    // the next "." are dropped, and then every "-" is removed, giving "BlueSky.x". "a-b-1.x" is
    // kept, because "b-1" is not all digits.
    QString s = fileName;
    RemoveEnclosed(s, QStringLiteral("["), QStringLiteral("]"));
    RemoveEnclosed(s, QStringLiteral("("), QStringLiteral(")"));
    s.remove(QLatin1Char(' '));
    const qsizetype dash = s.indexOf(QLatin1Char('-'));
    if (dash >= 0) {
        // The "." that ends a browser's copy number is the first one after the "-".
        const qsizetype dot = s.indexOf(QLatin1Char('.'), dash + 1);
        const QString number = dot < 0 ? s.mid(dash + 1) : s.mid(dash + 1, dot - dash - 1);
        const bool digits = !number.isEmpty() && std::all_of(number.begin(), number.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
        if (digits && dot >= 0) {
            s.remove(dash + 1, dot - dash - 1);
            s.remove(QLatin1Char('-'));
        }
    }
    return s;
}

// A file already inside ThemesFolder, compared by canonical path so that links and relative paths
// match, is loaded in place and not copied.
bool InstallThemeFile(const QString& path) {
    const QFileInfo source(path);
    const QString themesCanonical = QFileInfo(ThemesFolder).canonicalFilePath();
    if (!themesCanonical.isEmpty() &&
        QFileInfo(source.absolutePath()).canonicalFilePath() == themesCanonical) {
        LoadTheme(path);
        return true;
    }
    // Only an existing regular file with the theme extension is installed.
    const QString longPath = source.canonicalFilePath();
    if (longPath.isEmpty() || !QFileInfo(longPath).isFile() ||
        !longPath.endsWith(QLatin1String(ThemeFileExtension), Qt::CaseInsensitive))
        return false;

    const QString cleaned = CleanThemeFileName(QFileInfo(longPath).fileName());
    const qsizetype lastDot = cleaned.lastIndexOf(QLatin1Char('.'));
    const QString baseName = lastDot < 0 ? cleaned : cleaned.left(lastDot);

    if (themesCanonical.isEmpty() || !QFileInfo(ThemesFolder).isDir()) {
        Dialogs::message(QStringLiteral("Error: Failed to access Themes folder."), appName());
        return false;
    }
    const QString target = QDir(ThemesFolder).filePath(cleaned);
    const QString thumbnail =
        QDir(DataRoot).filePath(QStringLiteral("ThemeThumbs/") + baseName + QStringLiteral(".png"));
    if (QFileInfo::exists(target)) {
        if (Dialogs::message(QStringLiteral("Theme file already exists in the themes folder. Overwrite?"),
                             appName(), Dialogs::YesNo, Dialogs::IconQuestion) != Dialogs::IdYes)
            return false;
    }
    // A thumbnail of an earlier theme of that name would show the wrong picture: it goes. The old
    // theme itself is replaced only once the new copy is complete.
    if (QFileInfo::exists(thumbnail)) {
        // Owner write permission is added first, so a read-only thumbnail can be removed.
        QFile::setPermissions(thumbnail, QFile::permissions(thumbnail) | QFile::WriteOwner);
        QFile::remove(thumbnail);
    }
    // Checked again, because the removal may have failed.
    if (QFileInfo::exists(thumbnail)) {
        Dialogs::message(QStringLiteral("Overwriting failed. Manual delete required."), appName());
        OpenFolderInExplorer(ThemesFolder);
        return false;
    }

    bool copied = false;
    QFile in(longPath);
    if (in.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = in.readAll();
        // The copy counts only when the source was read without error and the whole target was
        // written.
        copied = in.error() == QFileDevice::NoError && WholeFile::write(target, bytes);
    }
    if (copied && QFileInfo(target).isFile()) {
        SendEvent(EvThemeInstalled, 0, 0, 0, path, QString(), QString(), QStringLiteral("Theme Installed"));
        RefreshThemesList();
        // Loaded from the new copy, so ThemeStore names the installed file.
        LoadTheme(QFileInfo(target).absoluteFilePath());
        return true;
    }
    SendEvent(EvThemeInstallFailed, 0, 0, 0, path, QString(), QString(),
              QStringLiteral("Theme Install Failed"));
    Dialogs::message(
        QStringLiteral("Theme install failed, please copy the theme file manually to themes folder"),
        appName());
    OpenFolderInExplorer(ThemesFolder);
    return false;
}

// A size of 0 or below and an empty name keep the font's own values, while the four styles are
// always set from `f`.
QFont WithThemeFont(QFont font, const ThemeFont& f) {
    if (f.Size > 0) font.setPointSize(f.Size);
    if (!f.Name.isEmpty()) font.setFamily(f.Name);
    font.setBold(f.Style & fsBold);
    font.setItalic(f.Style & fsItalic);
    font.setUnderline(f.Style & fsUnderline);
    font.setStrikeOut(f.Style & fsStrikeOut);
    return font;
}
