#include "core/LibraryXML2.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include "core/Dialogs.h"
#include "core/MyStrStuff.h"
#include "core/libunit.h"

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString CDataOpen = QStringLiteral("<![CDATA[");
const QString CDataClose = QStringLiteral("]]>");

// The text's lines (split at CR LF, CR or LF; a break at the very end ends the last line) each
// followed by CR LF.
QString linesWithCrLf(QStringView text) {
    QString out;
    out.reserve(text.size() + text.size() / 16 + 2);
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        out += text.mid(start, i - start);
        out += CrLf;
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < n) {
        out += text.mid(start);
        out += CrLf;
    }
    return out;
}

QByteArray byteOrderMark(QStringConverter::Encoding encoding) {
    switch (encoding) {
    case QStringConverter::Utf8:
    case QStringConverter::Utf16:
    case QStringConverter::Utf16LE:
    case QStringConverter::Utf16BE:
    case QStringConverter::Utf32:
    case QStringConverter::Utf32LE:
    case QStringConverter::Utf32BE: {
        QStringEncoder encoder(encoding, QStringConverter::Flag::Stateless);
        return encoder(QStringView(u"\uFEFF"));
    }
    default:
        return {};
    }
}

std::optional<qint64> itemNumber(const QString& text, qint64 min, qint64 max) {
    if (text == u"-") return std::nullopt;
    return parseInteger(text, min, max);
}

} // namespace

TLibXML2::TLibXML2(const QString& fName) {
    if (!fName.isEmpty()) LoadFromFile(fName);
}

// ---- loading ---------------------------------------------------------------------------------

void TLibXML2::LoadFromFile(const QString& tf) {
    Data.clear();
    if (!FileAndFolderExist(tf)) return;
    QFile file(tf);
    if (!file.open(QIODevice::ReadOnly)) return;
    Data = linesWithCrLf(decodeText(file.readAll()));
}

void TLibXML2::AssignTS(const QStringList& ts) {
    Data.clear();
    for (const QString& line : ts) {
        Data += line;
        Data += CrLf;
    }
}

void TLibXML2::LoadFromStream(QIODevice& st, QStringConverter::Encoding Encoding) {
    st.seek(0);
    QStringDecoder decoder(Encoding, QStringConverter::Flag::ConvertInitialBom);
    Data = decoder(st.readAll());
}

void TLibXML2::ClearData() {
    Data.clear();
    Nodes = 0;
    NodeLocsStart.clear();
    NodeLocsEnd.clear();
}

// ---- reading ---------------------------------------------------------------------------------

void TLibXML2::SetMainNode(const QString& it) {
    Nodes = 0;
    if (Data.isEmpty()) return;
    EntryNode = u'<' + it + u'>';
    ExitNode = QStringLiteral("</") + it + u'>';
    NodeLocsStart.clear();
    NodeLocsEnd.clear();
    // 0-based search positions; the stored positions are 1-based.
    qsizetype p = Data.indexOf(EntryNode);
    while (p >= 0) {
        ++Nodes;
        const qsizetype start = p + EntryNode.size(); // 0-based index of the first inner character
        NodeLocsStart.append(quint32(start + 1));
        const qsizetype q = Data.indexOf(ExitNode, start);
        if (q < 0) {
            // No closing tag: the node still counts, reads as empty, and ends the search.
            NodeLocsEnd.append(UnclosedNode);
            break;
        }
        NodeLocsEnd.append(quint32(q)); // 1-based position of the last inner character
        // The next node is searched from the last inner character on, so nodes never overlap.
        p = Data.indexOf(EntryNode, std::max<qsizetype>(q - 1, 0));
    }
}

bool TLibXML2::LoadNode(quint32 itm) {
    if (itm < 1 || itm > Nodes) return false;
    NodeData = GetNodeData(itm, false);
    return true;
}

QString TLibXML2::GetNodeData(quint32 node, bool TrimData) const {
    if (node < 1 || node > quint32(NodeLocsStart.size())) return {};
    const quint32 start = NodeLocsStart[node - 1], end = NodeLocsEnd[node - 1];
    if (end == UnclosedNode || end < start) return {};
    QString text = Data.mid(start - 1, end - start + 1);
    if (TrimData) TrimControlChars(text);
    return text;
}

QString TLibXML2::itemText(const QString& it, bool ignoreCase) {
    if (Data.isEmpty()) return {};
    QString open = u'<' + it + u'>';
    QString close = QStringLiteral("</") + it + u'>';
    const QString* haystack = &NodeData;
    if (ignoreCase) {
        // Lower-casing ASCII letters keeps every position, so the positions found in the
        // lower-cased copy cut the value out of the node's own text.
        if (loweredFrom_.constData() != NodeData.constData() || loweredFrom_.size() != NodeData.size()) {
            loweredFrom_ = NodeData;
            lowered_ = asciiLower(NodeData);
        }
        haystack = &lowered_;
        open = asciiLower(open);
        close = asciiLower(close);
    }
    const qsizetype s = haystack->indexOf(open);
    if (s < 0) return {};
    const qsizetype from = s + open.size();
    const qsizetype e = haystack->indexOf(close, from);
    if (e < 0) return {};
    QString value = NodeData.mid(from, e - from);
    if (value == u"<![CDATA[]]>") return {};
    DeleteFirst(value, CDataOpen);
    DeleteFirst(value, CDataClose);
    return value;
}

QString TLibXML2::GetItem(const QString& it) {
    return itemText(it, true);
}
QString TLibXML2::GetItemCase(const QString& it) {
    return itemText(it, false);
}

int TLibXML2::GetItemInt(const QString& it) {
    return int(itemNumber(GetItem(it), std::numeric_limits<int>::min(), std::numeric_limits<int>::max())
                   .value_or(0));
}

qint64 TLibXML2::GetItemInt64(const QString& it) {
    return itemNumber(GetItem(it), std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max())
        .value_or(0);
}

int TLibXML2::GetItemIntCase(const QString& it) {
    return int(itemNumber(GetItemCase(it), std::numeric_limits<int>::min(), std::numeric_limits<int>::max())
                   .value_or(0));
}

qint64 TLibXML2::GetItemInt64Case(const QString& it) {
    return itemNumber(GetItemCase(it), std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max())
        .value_or(0);
}

QString ReadSingleItem(const QString& Text, const QString& Item, const QString& Node) {
    TLibXML2 xml;
    xml.Data = Text;
    xml.SetMainNode(Node);
    if (xml.Nodes != 1 || !xml.LoadNode(1)) return {};
    return xml.GetItem(Item);
}

// ---- writing ---------------------------------------------------------------------------------

void TLibXML2::WNew() {
    Data.clear();
}

void TLibXML2::WAddData(const QString& s) {
    Data += s;
    Data += CrLf;
}

void TLibXML2::WOpenNode(const QString& node, const QString& comment) {
    WAddData(u'<' + node + u'>' + (comment.isEmpty() ? QString() : QStringLiteral(" // ") + comment));
}

void TLibXML2::WOpenSubNode(const QString& node, const QString& comment) {
    WAddData(QStringLiteral("  <") + node + u'>' +
             (comment.isEmpty() ? QString() : QStringLiteral(" // ") + comment));
}

void TLibXML2::addChildLine(const QString& child, const QString& value, const QString& comment, bool cdata) {
    // Values go out raw, with two exceptions that would otherwise not read back: the child's
    // own closing tag inside the value (its "<" becomes "&lt;"), and a value holding a CDATA
    // marker, which is written behind an empty CDATA section that the reader removes instead of
    // the value's own markers.
    QString v = value;
    const QString close = QStringLiteral("</") + child + u'>';
    for (qsizetype p = indexOfNoCase(close, v); p >= 0; p = indexOfNoCase(close, v, p + 4))
        v.replace(p, 1, QStringLiteral("&lt;"));
    QString line = QStringLiteral("    <") + child + u'>';
    if (v.contains(CDataOpen) || v.contains(CDataClose))
        line += CDataOpen + CDataClose + v;
    else if (cdata && !v.isEmpty())
        line += CDataOpen + v + CDataClose;
    else
        line += v;
    line += close;
    if (!comment.isEmpty()) line += QStringLiteral(" // ") + comment;
    WAddData(line);
}

void TLibXML2::WAddChild(const QString& child, const QString& xmldata) {
    addChildLine(child, xmldata, {}, false);
}

void TLibXML2::WAddChild(const QString& child, const QString& xmldata, const QString& comment,
                         bool IncludeCData) {
    addChildLine(child, xmldata, comment, IncludeCData);
}

void TLibXML2::WAddChildInt(const QString& child, qint32 xmldata) {
    addChildLine(child, QString::number(xmldata), {}, false);
}

void TLibXML2::WAddChildInt(const QString& child, qint32 xmldata, const QString& comment, bool IncludeCData) {
    addChildLine(child, QString::number(xmldata), comment, IncludeCData);
}

void TLibXML2::WAddChildInt64(const QString& child, qint64 xmldata) {
    addChildLine(child, QString::number(xmldata), {}, false);
}

void TLibXML2::WCloseSubNode(const QString& node) {
    WAddData(QStringLiteral("  </") + node + u'>');
}

void TLibXML2::WCloseNode(const QString& node) {
    WAddData(QStringLiteral("</") + node + u'>');
}

bool TLibXML2::WSave(const QString& FileName, const QString& Header, QStringConverter::Encoding Encoding) {
    QString error;
    const QString folder = QFileInfo(FileName).absolutePath();
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("Cannot create the folder \"%1\".").arg(QDir::toNativeSeparators(folder));
    } else {
        QStringEncoder encoder(Encoding);
        const QByteArray bytes =
            byteOrderMark(Encoding) + encoder(linesWithCrLf(Header.isEmpty() ? Data : Header + CrLf + Data));
        QSaveFile file(FileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            error = QStringLiteral("Cannot save \"%1\": %2")
                        .arg(QDir::toNativeSeparators(FileName), file.errorString());
    }
    if (error.isEmpty()) return true;
    Dialogs::message(error, QCoreApplication::applicationName(), Dialogs::Ok);
    return false;
}
