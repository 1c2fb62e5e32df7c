/*
 * Collects an XML document as text in Data, one line per call, each line ended with CR LF: nodes
 * start at column zero, subnodes are indented two blanks and children four. A caller clears with
 * WNew, then calls the open, child and close methods in document order, since each call only
 * appends. Saved then turns Data into file bytes: an optional header line goes first, Unicode
 * encodings get a byte order mark, and every line break is rewritten as CR LF.
 */
#pragma once
// The XML store's writer as it was when every line was built on its own and then appended,
// kept as the reference that the store's writer must agree with byte for byte.
#include <QByteArray>
#include <QString>
#include <QStringConverter>
#include <QStringEncoder>

namespace xmlref {

class Writer {
public:
    QString Data;

    void WNew() { Data.clear(); }
    // Every appended piece gets its own CR LF, so a non-empty Data always ends with a line break.
    void WAddData(const QString& s) { Data += s + CrLf(); }
    void WOpenNode(const QString& node, const QString& comment = {}) {
        // A comment goes after " // " on the same line, outside the tag; an empty comment adds
        // nothing.
        WAddData(u'<' + node + u'>' + (comment.isEmpty() ? QString() : QStringLiteral(" // ") + comment));
    }
    void WOpenSubNode(const QString& node, const QString& comment = {}) {
        WAddData(QStringLiteral("  <") + node + u'>' + (comment.isEmpty() ? QString() : QStringLiteral(" // ") + comment));
    }
    void WAddChild(const QString& child, const QString& value, const QString& comment = {}, bool cdata = false) {
        // Escaping comes before the cdata flag: for example "a<b>c" is written as
        // "<![CDATA[]]>a&lt;b>c", with an empty CDATA section ahead of the escaped text. Otherwise
        // the flag wraps only a non-empty value, so an empty value stays empty.
        QString line = QStringLiteral("    <") + child + u'>';
        if (needsEscape(value))
            line += QStringLiteral("<![CDATA[]]>") + escaped(value);
        else if (cdata && !value.isEmpty())
            line += QStringLiteral("<![CDATA[") + value + QStringLiteral("]]>");
        else
            line += value;
        line += QStringLiteral("</") + child + u'>';
        if (!comment.isEmpty()) line += QStringLiteral(" // ") + comment;
        WAddData(line);
    }
    void WAddChildInt(const QString& child, qint32 value, const QString& comment = {}, bool cdata = false) {
        WAddChild(child, QString::number(value), comment, cdata);
    }
    // Unlike WAddChildInt, this offers no comment or CDATA option.
    void WAddChildInt64(const QString& child, qint64 value) { WAddChild(child, QString::number(value)); }
    void WCloseSubNode(const QString& node) { WAddData(QStringLiteral("  </") + node + u'>'); }
    void WCloseNode(const QString& node) { WAddData(QStringLiteral("</") + node + u'>'); }

    // The bytes WSave writes to the file.
    QByteArray Saved(const QString& header = {}, QStringConverter::Encoding encoding = QStringConverter::Utf8) const {
        QByteArray bom;
        // In Qt's encoding enum the Unicode encodings run from Utf8 to Utf32BE and Latin1 and
        // System come after them, so only Unicode output gets a mark.
        if (encoding >= QStringConverter::Utf8 && encoding <= QStringConverter::Utf32BE) {
            QStringEncoder b(encoding, QStringConverter::Flag::Stateless);
            // Encoding U+FEFF on its own gives the mark in the target's byte order, for example EF
            // BB BF for UTF-8.
            bom = b(QStringView(u"\uFEFF"));
        }
        QStringEncoder encoder(encoding);
        // A header becomes its own line ahead of Data, and the whole text is then normalised, so
        // breaks inside the header or values also become CR LF.
        return bom + encoder(linesWithCrLf(header.isEmpty() ? Data : header + CrLf() + Data));
    }

private:
    static QString CrLf() { return QStringLiteral("\r\n"); }
    // Markup counts only when a '<' has a '>' somewhere after it, or when a CDATA opener or closer
    // appears. For example "a>b<" is left unescaped.
    static bool needsEscape(const QString& v) {
        const qsizetype open = v.indexOf(u'<');
        return (open >= 0 && v.indexOf(u'>', open + 1) > open) || v.contains(QStringLiteral("<![CDATA[")) ||
               v.contains(QStringLiteral("]]>"));
    }
    static QString escaped(const QString& v) {
        QString out;
        for (const QChar c : v) {
            if (c == u'&')
                out += QStringLiteral("&amp;");
            else if (c == u'<')
                out += QStringLiteral("&lt;");
            else
                out += c;
        }
        return out;
    }
    // Lines split at CR LF, CR or LF (a break at the very end ends the last line), each followed
    // by CR LF.
    static QString linesWithCrLf(const QString& text) {
        QString out;
        qsizetype start = 0;
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = text[i];
            if (c != u'\r' && c != u'\n') continue;
            out += text.mid(start, i - start) + CrLf();
            // CR followed by LF is one break, so the LF is skipped: "a\r\nb\rc" becomes
            // "a\r\nb\r\nc\r\n".
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
            start = i + 1;
        }
        // Trailing text with no break still gets a CR LF; empty text gives empty output.
        if (start < n) out += text.mid(start) + CrLf();
        return out;
    }
};

} // namespace xmlref
