#pragma once
// A read-only JSON tree over the UTF-8 text of a list service answer, for the readers of large
// answers (a list page of 1,000 entries). It accepts exactly the documents QJsonDocument::fromJson
// accepts and gives the values QJsonValue gives, without QJsonDocument's cost: the tree holds
// offsets into the text, member names are compared in place, and texts are decoded only when read.
//
// What it shares with QJsonDocument::fromJson (and the tests compare the two on many mutated
// pages): an optional UTF-8 byte order mark; a top-level object or array only; nesting up to 1,024
// levels; invalid UTF-8 in a text refuses the document, control characters in a text are kept;
// "\uXXXX" gives one UTF-16 unit (a lone surrogate stays as it is) and an unknown escape "\c"
// gives the character c; numbers are read with QByteArray::toLongLong / toDouble, a number that
// does not fit a double refuses the document, and a whole double in the 64-bit range is held as an
// integer; of repeated member names the last one counts.
#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <vector>

class JsonTree;
class JsonItems;

// One value of a tree, or no value (a missing member, an element of no array). The accessors
// behave as QJsonValue's; toObject() of a non-object and toArray() of a non-array are empty.
class JsonItem {
public:
    JsonItem() = default;

    bool isUndefined() const { return type() == Undefined; }
    bool isNull() const { return type() == Null; }
    bool isBool() const { return type() == False || type() == True; }
    bool isDouble() const { return type() == Number; }
    bool isString() const { return type() == String; }
    bool isArray() const { return type() == Array; }
    bool isObject() const { return type() == Object; }

    bool toBool(bool defaultValue = false) const;
    double toDouble(double defaultValue = 0) const;
    // The number as an integer when it is one (or a whole double in range), else defaultValue.
    qint64 toInteger(qint64 defaultValue = 0) const;
    QString toString() const;
    JsonItem toObject() const { return isObject() ? *this : JsonItem(); }
    JsonItems toArray() const;

    // The member `name` (ASCII) of an object; no value when absent or when this is no object.
    JsonItem value(QLatin1StringView name) const;

private:
    friend class JsonTree;
    friend class JsonItems;
    friend class JsonTreeReader;
    enum Type : quint8 { Undefined, Null, False, True, Number, String, Array, Object };
    JsonItem(const JsonTree* tree, quint32 index) : tree_(tree), index_(index) {}
    Type type() const;

    const JsonTree* tree_ = nullptr;
    quint32 index_ = 0;
};

// The elements of an array, walked in order.
class JsonItems {
public:
    class const_iterator {
    public:
        JsonItem operator*() const { return JsonItem(tree_, index_); }
        const_iterator& operator++();
        bool operator!=(const const_iterator& o) const { return index_ != o.index_; }
        bool operator==(const const_iterator& o) const { return index_ == o.index_; }

    private:
        friend class JsonItems;
        const_iterator(const JsonTree* tree, quint32 index) : tree_(tree), index_(index) {}
        const JsonTree* tree_;
        quint32 index_;
    };

    JsonItems() = default;
    qsizetype size() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    const_iterator begin() const { return {tree_, first_}; }
    const_iterator end() const { return {tree_, last_}; }

private:
    friend class JsonItem;
    const JsonTree* tree_ = nullptr;
    quint32 first_ = 0, last_ = 0;
    qsizetype count_ = 0;
};

class JsonTree {
public:
    // Reads `text`; on a document QJsonDocument would refuse, isValid() is false and root() has no
    // value. The tree keeps a (shared) reference to the text.
    explicit JsonTree(const QByteArray& text);
    // Items point into their tree: it stays where it is.
    JsonTree(const JsonTree&) = delete;
    JsonTree& operator=(const JsonTree&) = delete;

    bool isValid() const { return !nodes_.empty(); }
    JsonItem root() const { return isValid() ? JsonItem(this, 0) : JsonItem(); }

private:
    friend class JsonItem;
    friend class JsonItems;
    friend class JsonTreeReader;

    // A value: a text's place in the document, a number's value, or a container's element count
    // (an object counts its names and values). `end` is the index past the value's descendants.
    struct Node {
        union {
            struct {
                quint32 pos, len;
            } text;
            qint64 integer;
            double real;
            quint32 count;
        };
        quint32 end;
        quint8 type;
        quint8 flags; // texts: holds escapes; numbers: held as integer
    };
    enum : quint8 { Escaped = 1, IsInteger = 1 };

    QString text(const Node& n) const;

    QByteArray text_;
    std::vector<Node> nodes_;
};

inline JsonItem::Type JsonItem::type() const { return tree_ ? Type(tree_->nodes_[index_].type) : Undefined; }

inline JsonItems::const_iterator& JsonItems::const_iterator::operator++() {
    index_ = tree_->nodes_[index_].end;
    return *this;
}
