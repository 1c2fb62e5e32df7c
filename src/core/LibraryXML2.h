#pragma once
// The program's own reader and writer of XML-like text. It does not parse XML: a document is
// one text in memory, a "node" is the text between an opening tag and the next matching
// closing tag, and an "item" is the text between a child's tags inside the current node, all
// found by plain text search. Positions are 1-based. Every caller uses its own instance for one
// document; nothing is shared between threads.
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringConverter>
#include <QStringList>

#include <initializer_list>
#include <optional>

class TLibXML2 {
public:
    // End position of a node whose closing tag was not found.
    static constexpr quint32 UnclosedNode = 0xFFFFFFFFu;

    QList<quint32> NodeLocsStart; // per node: position of the first character after its opening tag
    QList<quint32> NodeLocsEnd;   // per node: position of the last character before its closing tag
    QString EntryNode;            // "<name>" of the current node name
    QString ExitNode;             // "</name>"
    QString Data;                 // the whole document
    quint32 Nodes = 0;            // nodes found by the last SetMainNode
    QString NodeData;             // inner text of the node made current by LoadNode

    // An empty document; with a file name, that file is loaded.
    explicit TLibXML2(const QString& fName = {});

    // ---- loading (each replaces Data) ----
    // Reads the file's lines (encoding by byte-order mark; without one UTF-8, else Windows-1252)
    // and joins them with CR LF after every line. A missing file or folder gives an empty document.
    void LoadFromFile(const QString& tf);
    // Data := the lines joined with CR LF after every line.
    void AssignTS(const QStringList& ts);
    // Data := the stream's bytes from position 0, decoded with Encoding; a byte-order mark in the
    // stream stays as the first character.
    void LoadFromStream(QIODevice& st, QStringConverter::Encoding Encoding);
    void ClearData();

    // ---- reading ----
    // Finds every node named `it` (case-sensitive), in document order.
    void SetMainNode(const QString& it);
    // Makes node `itm` (1..Nodes) current; false, with NodeData unchanged, for any other number.
    bool LoadNode(quint32 itm);
    void CloseNode() {}
    // Inner text of node `node` (1-based); with TrimData characters up to U+0020 are removed at
    // both ends. Empty for an unclosed node or a number out of range.
    QString GetNodeData(quint32 node, bool TrimData) const;
    // Child lookups in NodeData, tags compared ignoring (ASCII) case. A CDATA wrapper is removed.
    QString GetItem(const QString& it);
    int GetItemInt(const QString& it);
    qint64 GetItemInt64(const QString& it);
    // The same with tags compared exactly.
    QString GetItemCase(const QString& it);
    int GetItemIntCase(const QString& it);
    qint64 GetItemInt64Case(const QString& it);
    // The names of the items a caller reads from every node, in the order the nodes usually hold
    // them. Lookups of these names (spelt exactly so) then come from one walk over each node text
    // instead of a search per name; every result stays what the search gives. A list whose names
    // cannot all be walked (empty, holding "<" or ">", starting with "/" or "!", or two alike
    // ignoring case) is not used; an empty list switches the walk off.
    void SetItemOrder(const QStringList& names);

    // ---- writing (each call appends one line and CR LF to Data) ----
    // Every value reads back exactly through GetItem and never forms another element: a value
    // holding a tag or a CDATA marker is written in an escaped form that the reader undoes.
    void WNew();
    // Makes room for a document of about `chars` characters, so that a writer which knows the
    // size it will write (a list written before) fills one block instead of growing it.
    void WReserve(qsizetype chars);
    void WAddData(const QString& s);
    void WOpenNode(const QString& node, const QString& comment = {});
    void WOpenSubNode(const QString& node, const QString& comment = {});
    void WAddChild(const QString& child, const QString& xmldata);
    void WAddChild(const QString& child, const QString& xmldata, const QString& comment, bool IncludeCData);
    void WAddChildInt(const QString& child, qint32 xmldata);
    void WAddChildInt(const QString& child, qint32 xmldata, const QString& comment, bool IncludeCData);
    void WAddChildInt64(const QString& child, qint64 xmldata);
    void WCloseSubNode(const QString& node);
    void WCloseNode(const QString& node);
    // Writes Header (when not empty) and the document, every line ended by CR LF, with the
    // encoding's byte-order mark first, through a temporary file that replaces FileName only
    // when everything was written. Missing folders are created. On failure a message box says
    // why, the old file stays as it was, and the result is false.
    bool WSave(const QString& FileName, const QString& Header = {},
               QStringConverter::Encoding Encoding = QStringConverter::Utf8);

private:
    // Where the value of item `it` stands in NodeData: 0-based start and length.
    struct ItemRange {
        qsizetype from = -1;
        qsizetype length = 0;
    };
    ItemRange findItem(QStringView it, bool ignoreCase);
    QString itemText(const QString& it, bool ignoreCase);
    std::optional<qint64> itemNumber(const QString& it, bool ignoreCase, qint64 min, qint64 max);
    // One line of the writer, appended to Data.
    void addChildLine(QStringView child, QStringView value, QStringView comment, bool cdata);
    // Appends the pieces and CR LF to Data as one line.
    void appendLine(std::initializer_list<QStringView> pieces);
    // Makes Data `length` characters longer (growing its room geometrically) and returns where
    // the new characters go.
    char16_t* extendData(qsizetype length);

    // The tags of a node text, found once per node so that each item lookup only compares tag
    // names instead of searching the node from its start again. A tag is a "<" with the name
    // up to the first ">" after it; the name length is -1 when no ">" follows.
    struct Tag {
        qsizetype pos;
        qsizetype nameLength;
        char16_t first; // the name's first character (the one after "<"), 0 for no name
    };
    struct TagScan {
        QString source; // the NodeData it was made for (shares its buffer)
        QList<Tag> tags;
    };
    const TagScan& scanTags();
    TagScan scan_;

    // One walk over a node text along the item order: where each named item's value stands, or
    // `Unsettled` for the names the walk could not vouch for (those are searched as usual).
    static constexpr qsizetype Unsettled = -2;
    struct OrderedItems {
        QString source; // the NodeData it was made for (shares its buffer)
        QList<ItemRange> ranges;
    };
    const OrderedItems& walkItems();
    qsizetype orderIndex(QStringView it);
    QStringList itemOrder_;
    qsizetype orderGuess_ = 0; // where the next name is looked for first
    OrderedItems ordered_;
};

// What a file written with the store's line forms can carry of a value as it stands, besides
// markup (which it never carries): the store's own files carry every character and line break;
// a file that holds one item per line carries no line break; a single-byte Windows-1252 text
// carries that code page's characters only.
enum class ItemValueForm { AnyText, OneLine, OneLineCp1252 };

// The text written between an item's tags so that GetItem reads back exactly `value`, and the
// value can neither end its item or node early nor form another element, whatever it holds:
// the value as it stands when it holds no markup (no "<" with a ">" after it, no CDATA marker)
// and nothing the form cannot carry; else the escaped form: an empty CDATA section, then the
// value with "&" and "<" written as "&amp;" and "&lt;" and every character the form cannot
// carry as a numeric character reference ("&#10;", "&#12354;"). Every writer of the store's
// documents (its own lines, the settings file, theme indexes, list-view logs) goes through it.
QString ItemValueText(QStringView value, ItemValueForm form = ItemValueForm::AnyText);

// The item `Item` of the only node named `Node` in `Text`; empty when there is not exactly one.
QString ReadSingleItem(const QString& Text, const QString& Item, const QString& Node);
